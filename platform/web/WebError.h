// The error codes a web view reports, the same numbers as the platform's URL-loading and web
// view errors, so logs and the application's checks read alike.
#pragma once

namespace pf::web {

inline constexpr int kURLErrorCancelled = -999;
inline constexpr int kURLErrorTimedOut = -1001;
inline constexpr int kURLErrorUnsupportedURL = -1002;
inline constexpr int kURLErrorCannotConnectToHost = -1004;
inline constexpr int kURLErrorServerCertificateUntrusted = -1202;
inline constexpr int kWebKitErrorFrameLoadInterruptedByPolicyChange = 102;
inline constexpr int kWKErrorWebViewInvalidated = 3;
inline constexpr int kWKErrorJavaScriptExceptionOccurred = 4;

} // namespace pf::web
