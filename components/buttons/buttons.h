// What the button components, the key service and its tools share: the
// buttons, the class ids, where settings live and the Steal identifier.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "com/guid.h"

namespace lumatap::buttons {

// {BE65CB0E-7D55-11D2-A8A9-444553540000}
inline constexpr CLSID CLSID_ButtonConfig = {
    0xBE65CB0E, 0x7D55, 0x11D2, {0xA8, 0xA9, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// {971FDC82-59EB-11D2-9D68-0008C7C201D8}
inline constexpr CLSID CLSID_ButtonAdvisor = {
    0x971FDC82, 0x59EB, 0x11D2, {0x9D, 0x68, 0x00, 0x08, 0xC7, 0xC2, 0x01, 0xD8}};

// The one identifier every panel passes to Steal; any other text takes nothing.
inline constexpr std::string_view kStealIdentifier = "5F3A2C41-7B1D-4E9A-9C2E-3D8B6A1F4E07";

// Below HKLM (original settings, key table) and HKCU (the user's own).
inline constexpr const char* kButtonsKey = "Software\\Ketrel\\Ketrel Lumatap Button Support\\Buttons";
inline constexpr const char* kKeysKey = "Software\\Ketrel\\Ketrel Lumatap Button Support\\Buttons\\Keys";

struct Button {
  int id;
  const char* name;
};
inline constexpr Button kButtons[] = {{201, "launch"}, {202, "fav"},  {203, "mail"},      {204, "search"},
                                      {205, "people"}, {206, "q"},    {207, "lightbulb"}, {501, "rocket"},
                                      {502, "f2"},     {503, "print"}};

bool is_button_id(int id);
// "203" -> 203 for the ids above only; no sign, blanks or leading zeros.
std::optional<int> parse_button_id(std::string_view text);

}  // namespace lumatap::buttons
