// The stored FTP destinations: enciphered and sealed, newest first, and an empty list whenever
// what is stored cannot be deciphered.
#include "actions/ftp_destination_store.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "actions/rc4.h"
#include "platform/settings_store.h"
#include "templates/settings_fixture.h"

namespace lmk {
namespace {

const std::wstring kFirst = L"ftp://anna:p%40ss@127.0.0.1/a";
const std::wstring kSecond = L"sftp://bo:pw@host/b";

struct DamageCase {
  std::string name;
  /// Done to the stored values and the key file after kFirst and kSecond were remembered.
  std::function<void(SettingsStore&, const std::filesystem::path& key)> damage;
  std::vector<std::wstring> recent;
};

class FtpDestinationStoreTest : public ::testing::TestWithParam<DamageCase> {
 protected:
  void SetUp() override {
    ASSERT_EQ(SettingsStore::Open(SettingsScope::CurrentUser, &settings_), S_OK);
  }

  test::ScopedConfigDir config_;
  std::shared_ptr<SettingsStore> settings_;
};

void Store(SettingsStore& store, const RegValue& value) {
  ASSERT_EQ(store.SetValue(kFtpDestinationsKey, kFtpRecentDestinationsValue, value), S_OK);
}

void FlipLastByte(SettingsStore& store, const std::filesystem::path&) {
  RegValue value;
  ASSERT_EQ(store.GetValue(kFtpDestinationsKey, kFtpRecentDestinationsValue, &value), S_OK);
  value.bytes.back() ^= 1;
  Store(store, value);
}

TEST_P(FtpDestinationStoreTest, RecentList) {
  CFtpDestinationStore store(settings_);
  ASSERT_EQ(store.Remember(kSecond), S_OK);
  ASSERT_EQ(store.Remember(kFirst), S_OK);
  GetParam().damage(*settings_, config_.dir().path() / "secret.key");
  std::vector<std::wstring> recent{L"left over"};
  ASSERT_EQ(store.Recent(&recent), S_OK);
  EXPECT_EQ(recent, GetParam().recent);
}

INSTANTIATE_TEST_SUITE_P(
    FtpDestinations, FtpDestinationStoreTest,
    ::testing::ValuesIn(std::vector<DamageCase>{
        {"Intact", [](SettingsStore&, const std::filesystem::path&) {}, {kFirst, kSecond}},
        {"FlippedByte", FlipLastByte, {}},
        {"Truncated",
         [](SettingsStore& store, const std::filesystem::path&) {
           Store(store, RegValue::Binary({'L', 'M', 'K'}));
         },
         {}},
        {"TextInstead",
         [](SettingsStore& store, const std::filesystem::path&) {
           Store(store, RegValue::String(kFirst));
         },
         {}},
        {"KeyReplaced",
         [](SettingsStore&, const std::filesystem::path& key) { std::filesystem::remove(key); },
         {}},
        {"KeyReadableByOthers",
         [](SettingsStore&, const std::filesystem::path& key) { ::chmod(key.c_str(), 0644); },
         {}},
    }),
    [](const auto& info) { return info.param.name; });

TEST_F(FtpDestinationStoreTest, NewestFirstOnceWithinTheLimitUntilForgotten) {
  CFtpDestinationStore store(settings_);
  for (int n = 0; n < 12; ++n) {
    ASSERT_EQ(store.Remember(L"ftp://u:p%40ss@h/" + std::to_wstring(n)), S_OK);
  }
  ASSERT_EQ(store.Remember(L"ftp://u:p%40ss@h/5"), S_OK);
  std::vector<std::wstring> recent;
  ASSERT_EQ(store.Recent(&recent), S_OK);
  ASSERT_EQ(recent.size(), kFtpRecentLimit);
  EXPECT_EQ(recent[0], L"ftp://u:p%40ss@h/5");
  EXPECT_EQ(recent[1], L"ftp://u:p%40ss@h/11");
  EXPECT_EQ(std::count(recent.begin(), recent.end(), L"ftp://u:p%40ss@h/5"), 1);
  ASSERT_EQ(store.Forget(), S_OK);
  ASSERT_EQ(store.Recent(&recent), S_OK);
  EXPECT_TRUE(recent.empty());
}

// Once stored destinations (and so passwords) are in memory, no core file can be written.
TEST(FtpSecrets, KeptOutOfCoreFiles) {
  CFtpDestinationStore store(nullptr);
  struct rlimit core {};
  ASSERT_EQ(::getrlimit(RLIMIT_CORE, &core), 0);
  EXPECT_EQ(core.rlim_max, 0u);
  EXPECT_EQ(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
}

TEST(RC4, PublishedVector) {
  // Key "Key", plain text "Plaintext": the cipher's widely published test vector.
  const std::vector<uint8_t> key{'K', 'e', 'y'};
  std::vector<uint8_t> text{'P', 'l', 'a', 'i', 'n', 't', 'e', 'x', 't'};
  CRC4(key).Apply(text);
  EXPECT_EQ(text, (std::vector<uint8_t>{0xBB, 0xF3, 0x16, 0xE8, 0xD9, 0x40, 0xAF, 0x0A, 0xD3}));
}

}  // namespace
}  // namespace lmk
