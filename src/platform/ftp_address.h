// FTP, FTPS and SFTP addresses: taken apart into host, port, credentials and folder, and put
// back together for display with the password masked. The same rules on every system.
#pragma once

#include <string>
#include <string_view>

#include "com/com.h"

namespace lmk {

enum class FtpScheme { kFtp, kFtps, kSftp };

/// One address taken apart; every part is decoded ("%40" is "@").
struct FtpAddress {
  FtpScheme scheme = FtpScheme::kFtp;
  std::wstring host;
  unsigned port = 21;  ///< 21 for ftp and ftps, 22 for sftp when the address names none
  std::wstring user;
  std::wstring password;
  bool hasPassword = false;
  std::wstring path;  ///< "/folder/name.jpg"; empty for the login folder
};

/// Limits of the parts, in characters.
inline constexpr size_t kFtpMaxHost = 256;
inline constexpr size_t kFtpMaxCredential = 128;
inline constexpr size_t kFtpMaxPath = 2048;
/// The longest address an upload builds (the folder, the file name and everything before).
inline constexpr size_t kFtpMaxAddress = 2084;

/// Takes url apart ("ftp://user:pa%40ss@host:2121/a/b"). The user name and password end at the
/// first ":" and the last "@" of what precedes the host; an at sign, colon or slash inside them
/// must be written %40, %3A and %2F. S_OK; HRESULT_FROM_WIN32(internet_error::kUnrecognizedScheme)
/// when the address is not ftp://, ftps:// or sftp://;
/// HRESULT_FROM_WIN32(internet_error::kInvalidUrl) when it has no host, a bad port, a bad escape, a
/// raw second "@" or a part that is too long.
[[nodiscard]] HRESULT CrackFtpAddress(std::wstring_view url, FtpAddress* out);

/// The address put back together with every part escaped, the port only when it is not the
/// scheme's default, and the password as "XXXX" when maskPassword is set.
std::wstring FormatFtpAddress(const FtpAddress& address, bool maskPassword);

/// url as written with its password replaced by "XXXX"; url itself when it cannot be taken apart
/// and holds no "@", else "(a malformed address)" so that a password can never leak through it.
std::wstring MaskFtpPassword(std::wstring_view url);

/// The path part escaped for a URL: everything but letters, digits, "-._~/" and a few safe
/// marks as %XX of its UTF-8 bytes.
std::string EscapeUrlPath(std::wstring_view path);

/// Collapses runs of "/" and "\" in the folder part of url into one "/" and drops "." and
/// ".." names (".." takes the name before it away, never the host).
std::wstring NormalizeFtpSeparators(std::wstring_view url);

}  // namespace lmk
