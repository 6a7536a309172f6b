// Names of the notifications that parts of the application send one another on the default
// notification centre.
#pragma once

inline constexpr const char* kChangeLanguageNotification = "changeLanguage";   // no object
inline constexpr const char* kShowLoginWindowNotification = "SHOWLOGINWINDOW"; // optional dictionary
inline constexpr const char* kCloseLoginWindowNotification = "CLOSELOGINWINDOW";
// Posted on the thread that built the feedback archive; userInfo {"path": the archive's path},
// the empty text when no archive could be written.
inline constexpr const char* kCreateZipNotification = "createZip";
