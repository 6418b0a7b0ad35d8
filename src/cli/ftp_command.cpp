// lumarko ftp: tests whether an FTP server lets the user in, and lists or forgets the stored
// destinations (the upload action's dialog keeps them for its drop-down list).
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "actions/action_failure.h"
#include "actions/action_path.h"
#include "actions/ftp_destination_store.h"
#include "actions/ftp_texts.h"
#include "cli/subcommands.h"
#include "platform/ftp_client.h"
#include "platform/internet_error.h"
#include "platform/secret_store.h"
#include "platform/text_encoding.h"

namespace lmk::cli {
namespace {

constexpr const char* kFtpTestHelp =
    "Connects to the server of URL and logs in, as the upload action would, then leaves. A URL\n"
    "that works is remembered with the stored destinations (its password enciphered and sealed\n"
    "for the current user). Write an at sign, a colon or a slash in the user name or the\n"
    "password as %40, %3A and %2F. ftps:// asks the server for TLS before logging in; sftp://\n"
    "uses SSH (the host must be in ~/.ssh/known_hosts). LUMARKO_FTP_TIMEOUT gives the seconds\n"
    "to wait for a server (30); LUMARKO_FTP_CA_FILE a certificate file to trust for ftps://.\n"
    "\n"
    "Example:\n"
    "  lumarko ftp test 'ftp://anna:s3cr%40t@127.0.0.1:2121/wedding' --passive";

struct FtpOptions {
  CLI::App* test = nullptr;
  CLI::App* recent = nullptr;
  CLI::App* forget = nullptr;
  std::string url;
  bool passive = false;
};

// Whether text names a scheme of ours and a host: anything less is not an FTP destination at all.
bool LooksLikeFtpAddress(std::wstring_view text) {
  FtpAddress address;
  const HRESULT hr = CrackFtpAddress(text, &address);
  if (SUCCEEDED(hr)) return true;
  if (hr == HRESULT_FROM_WIN32(internet_error::kUnrecognizedScheme)) return false;
  const size_t start = text.find(L"://") + 3;
  const size_t end = text.find(L'/', start);
  return (end == std::wstring_view::npos ? text.size() : end) > start;
}

int RunTest(const FtpOptions& options) {
  const std::wstring url(TrimWhiteSpace(FromUtf8(options.url)));
  if (!LooksLikeFtpAddress(url)) {
    PrintMessage("ftp test", ftp_text::kErrorTitle, ftp_text::kMalformed);
    return kExitUsage;
  }
  FtpAddress address;
  if (FAILED(CrackFtpAddress(url, &address))) {
    PrintMessage("ftp test", ftp_text::kErrorTitle, ftp_text::kEscapeCredentials);
    return kExitUsage;
  }
  const std::wstring shown = FormatFtpAddress(address, true);
  std::wstring error;
  if (FAILED(ThreadFtpClient().TestConnection(address, options.passive, &error))) {
    PrintMessage("ftp test", ftp_text::kErrorTitle,
                 FormatActionText(ftp_text::kCannotConnect, shown, error));
    return kExitFailure;
  }
  std::printf("%s\n\n%s\n", ToUtf8(ftp_text::kInformationTitle).c_str(),
              ToUtf8(FormatActionText(ftp_text::kConnectionOk, shown)).c_str());
  CFtpDestinationStore store;
  if (const HRESULT hr = store.Remember(url); FAILED(hr)) {
    PrintError("cannot remember the destination", DescribeFailure(hr));
  }
  return kExitSuccess;
}

int RunRecent() {
  CFtpDestinationStore store;
  std::vector<std::wstring> recent;
  if (const HRESULT hr = store.Recent(&recent); FAILED(hr)) {
    PrintError("cannot read the stored FTP destinations", DescribeFailure(hr));
    return kExitFailure;
  }
  if (recent.empty()) {
    std::printf("No FTP destinations are stored.\n");
    return kExitSuccess;
  }
  for (const std::wstring& url : recent) std::printf("%s\n", ToUtf8(MaskFtpPassword(url)).c_str());
  return kExitSuccess;
}

int RunForget() {
  CFtpDestinationStore store;
  if (const HRESULT hr = store.Forget(); FAILED(hr)) {
    PrintError("cannot remove the stored FTP destinations", DescribeFailure(hr));
    return kExitFailure;
  }
  std::printf("The stored FTP destinations were removed.\n");
  return kExitSuccess;
}

}  // namespace

Runner SetupFtp(CLI::App& app) {
  auto options = std::make_shared<FtpOptions>();
  CLI::App* command =
      app.add_subcommand("ftp", "test an FTP server, list or forget the stored FTP destinations");
  command->require_subcommand(1);
  command->footer(
      "Examples:\n"
      "  lumarko ftp test 'ftp://anna:s3cr%40t@ftp.example.com/wedding' --passive\n"
      "  lumarko ftp recent\n"
      "  lumarko ftp forget");
  options->test = command->add_subcommand("test", "connect and log in to an FTP server");
  options->test->footer(kFtpTestHelp);
  options->test->add_option("url", options->url, "ftp://, ftps:// or sftp:// address")->required();
  options->test->add_flag("--passive", options->passive, "use passive mode (through firewalls)");
  options->recent = command->add_subcommand(
      "recent", "list the stored FTP destinations, newest first, passwords masked");
  options->forget = command->add_subcommand("forget", "remove the stored FTP destinations");
  return [options] {
    // The address on the command line may carry a password.
    KeepSecretsOutOfCoreFiles();
    if (options->test->parsed()) return RunTest(*options);
    if (options->forget->parsed()) return RunForget();
    return RunRecent();
  };
}

}  // namespace lmk::cli
