// A small WebDriver client for the journeys: HTTP/1.1 to a WebKitWebDriver of
// our own on a local port, one request per connection, answers bounded.
#pragma once
#include <string>

#include "process.h"

namespace lumatap::e2e {

// The text of a JSON string literal starting at text[pos] (a '"'), escapes
// decoded to UTF-8; pos ends after it. False on anything malformed.
bool parse_json_string(const std::string& text, size_t& pos, std::string& out);
// Text as a JSON string literal.
std::string json_quote(const std::string& text);

class WebDriver {
 public:
  // Starts WebKitWebDriver on a free port, its output to log_path.
  explicit WebDriver(const std::string& log_path);
  ~WebDriver();  // ends the session and the driver
  WebDriver(const WebDriver&) = delete;
  WebDriver& operator=(const WebDriver&) = delete;

  // Starts the program as the driver's browser; false with error set when
  // the driver answers anything but a session.
  bool new_session(const std::string& binary, std::string& error);
  int driver_pid() const { return driver_.pid(); }
  int port() const { return port_; }
  const std::string& session() const { return session_; }

  // Runs script in the current frame; its result as text (String(result)),
  // or "ERROR: ..." when it threw or the driver refused.
  std::string js(const std::string& expression);
  // Frames by index from the top document; -1 is the top document itself.
  bool frame(int index);
  // Real input to the element of the current frame that matches css.
  bool click(const std::string& css);
  // Mouse clicks at (x, y) of the current frame's viewport.
  bool click_at(int x, int y, int count);
  bool type(const std::string& css, const std::string& text);
  bool clear(const std::string& css);

  // The raw answer body; "" when the driver could not be reached.
  std::string request(const std::string& method, const std::string& path, const std::string& body = "");
  const std::string& last_answer() const { return last_; }

 private:
  std::string element(const std::string& css);
  int port_ = 0;
  lumatap::test::Process driver_;
  std::string session_;
  std::string last_;
  std::string not_ready_;  // why the driver did not answer, "" once it did
};

}  // namespace lumatap::e2e
