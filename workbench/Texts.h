// Texts that the about box, the start screen and the help window share.
#pragma once

namespace svx {

inline constexpr const char* kSubtitle = "Modelling of equilibria in solution";
inline constexpr const char* kRightsHolder = "Copyright \u00A9 1996-2011 The Solvarix Project";
inline constexpr const char* kContactMail = "E-mail: solvarix@example.org";
inline constexpr const char* kContactWeb = "Internet: www.example.org/solvarix";

}  // namespace svx
