// The texts of the FTP upload action and of its connectivity test.
#pragma once

#include <string_view>

namespace lmk::ftp_text {

inline constexpr std::wstring_view kUploading = L"Uploading \"%ls\" to \"%ls\" using FTP.";
inline constexpr std::wstring_view kCannotUpload = L"Cannot upload '%ls' to '%ls'.";
inline constexpr std::wstring_view kPathTooLong = L"The path is too long!";
inline constexpr std::wstring_view kMalformed =
    L"Invalid, incomplete or malformed FTP destination! Fictitious example: "
    L"ftp://user:password@ftp.example.com/pictures/{DateTaken:Year}";
inline constexpr std::wstring_view kInformationTitle = L"Lumarko FTP Uploader - Information";
inline constexpr std::wstring_view kErrorTitle = L"Lumarko FTP Uploader - Error";
inline constexpr std::wstring_view kCannotConnect = L"Cannot connect to '%ls'. %ls";
inline constexpr std::wstring_view kConnectionOk =
    L"Connectivity to '%ls' appears to be OK, but uploads may still be denied due to server "
    L"security, quota limits or account settings.";
inline constexpr std::wstring_view kEscapeCredentials =
    L"The FTP destination cannot be understood. If the user name or the password holds an at "
    L"sign (@), a colon (:) or a slash (/), write them as %40, %3A and %2F.";

}  // namespace lmk::ftp_text
