#pragma once

// The maker's web addresses. The support e-mail address lives with the error report
// (support/error_report.h).

// The home page that start-up opens on about one start in a hundred.
inline constexpr const char *kHomePageAddress = "https://www.vantorel.example/";
// The contact page that Help names.
inline constexpr const char *kContactPageAddress = "https://www.vantorel.example/contact";
