#pragma once

// The maker's information page, opened by the information command; the session never keeps it.
inline constexpr const char* kInformationPage = "https://www.example.com/orvella/information/";
