// The desktop's default applications (mimeapps.list, [Default Applications]).
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumatap::desktop {

// The desktop IDs one mimeapps.list names as defaults for mime_type, in order.
std::vector<std::string> default_applications(std::string_view mimeapps_text, std::string_view mime_type);

// The default for mime_type over the files' texts in precedence order: the
// first named ID that `usable` accepts (an installed, listed application).
std::optional<std::string> default_application(const std::vector<std::string>& mimeapps_texts,
                                               std::string_view mime_type,
                                               const std::function<bool(const std::string&)>& usable);

}  // namespace lumatap::desktop
