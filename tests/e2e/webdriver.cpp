#include "webdriver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "text/utf.h"
#include "wait.h"

namespace lumatap::e2e {
namespace {

constexpr const char* kElementKey = "element-6066-11e4-a52e-4f735466cecf";
// A page answer is small; screenshots are taken from the display, not here.
constexpr size_t kMaxAnswer = 4 * 1024 * 1024;

bool hex4(const std::string& t, size_t pos, unsigned& v) {
  if (pos + 4 > t.size()) return false;
  v = 0;
  for (size_t i = pos; i < pos + 4; ++i) {
    char c = t[i];
    v <<= 4;
    if (c >= '0' && c <= '9')
      v |= static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
      v |= static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      v |= static_cast<unsigned>(c - 'A' + 10);
    else
      return false;
  }
  return true;
}

int free_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

// The string member `key` of the first object that has it, or "".
std::string member(const std::string& body, const std::string& key) {
  size_t at = body.find(json_quote(key) + ":");
  if (at == std::string::npos) return "";
  size_t pos = at + key.size() + 3;
  std::string out;
  if (pos >= body.size() || body[pos] != '"' || !parse_json_string(body, pos, out)) return "";
  return out;
}

}  // namespace

bool parse_json_string(const std::string& t, size_t& pos, std::string& out) {
  if (pos >= t.size() || t[pos] != '"') return false;
  out.clear();
  for (size_t i = pos + 1; i < t.size(); ++i) {
    char c = t[i];
    if (c == '"') {
      pos = i + 1;
      return true;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= t.size()) return false;
    switch (t[i]) {
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'u': {
        unsigned cp;
        if (!hex4(t, i + 1, cp)) return false;
        i += 4;
        unsigned low;
        if (cp >= 0xD800 && cp < 0xDC00 && i + 6 < t.size() && t[i + 1] == '\\' && t[i + 2] == 'u' &&
            hex4(t, i + 3, low) && low >= 0xDC00 && low < 0xE000) {
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          i += 6;
        }
        lumatap::utf::append_utf8(out, cp);
        break;
      }
      default:
        out += t[i];
    }
  }
  return false;
}

std::string json_quote(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

WebDriver::WebDriver(const std::string& log_path) {
  port_ = free_port();
  driver_ = lumatap::test::start({"WebKitWebDriver", "--port=" + std::to_string(port_)}, {.log = log_path});
  // Ready once it answers its status.
  ::testing::AssertionResult ready =
      lumatap::test::wait_until("WebKitWebDriver answering on port " + std::to_string(port_),
                                [&] { return !request("GET", "/status").empty(); });
  if (!ready) not_ready_ = ready.message();
}

WebDriver::~WebDriver() {
  if (!session_.empty()) request("DELETE", "/session/" + session_);
  // Asked to end first, so it can end its browser; killed if it does not.
  driver_.terminate();
  (void)driver_.ends(lumatap::test::kDefaultWait);
}

std::string WebDriver::request(const std::string& method, const std::string& path, const std::string& body) {
  last_.clear();
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return "";
  timeval tv{60, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port_));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return "";
  }
  std::string req = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  if (method == "POST") {
    std::string content = body.empty() ? "{}" : body;
    req += "Content-Type: application/json\r\nContent-Length: " + std::to_string(content.size()) +
           "\r\n\r\n" + content;
  } else {
    req += "\r\n";
  }
  for (size_t sent = 0; sent < req.size();) {
    ssize_t n = ::send(fd, req.data() + sent, req.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      ::close(fd);
      return "";
    }
    sent += static_cast<size_t>(n);
  }
  std::string answer;
  char buf[8192];
  ssize_t n;
  while (answer.size() < kMaxAnswer && (n = ::recv(fd, buf, sizeof buf, 0)) > 0) answer.append(buf, n);
  ::close(fd);
  size_t head = answer.find("\r\n\r\n");
  if (head == std::string::npos) return "";
  // The driver answers with a length, not in chunks.
  last_ = answer.substr(head + 4);
  return last_;
}

bool WebDriver::new_session(const std::string& binary, std::string& error) {
  std::string caps =
      "{\"capabilities\":{\"alwaysMatch\":{\"webkitgtk:browserOptions\":{\"binary\":" + json_quote(binary) +
      ",\"args\":[\"--automation\"]}}}}";
  if (!not_ready_.empty()) {
    error = not_ready_;
    return false;
  }
  std::string answer = request("POST", "/session", caps);
  session_ = member(answer, "sessionId");
  if (session_.empty()) error = answer.empty() ? "no answer from WebKitWebDriver" : answer;
  return !session_.empty();
}

std::string WebDriver::js(const std::string& expression) {
  std::string script = "try { return String(" + expression + "); } catch (e) { return 'ERROR: ' + e; }";
  std::string answer = request("POST", "/session/" + session_ + "/execute/sync",
                               "{\"script\":" + json_quote(script) + ",\"args\":[]}");
  const std::string lead = "{\"value\":";
  std::string out;
  size_t pos = lead.size();
  if (answer.rfind(lead, 0) == 0 && parse_json_string(answer, pos, out)) return out;
  std::string message = member(answer, "error");
  return "ERROR: " + (message.empty() ? std::string("no answer") : message + " " + member(answer, "message"));
}

bool WebDriver::frame(int index) {
  std::string id = index < 0 ? "null" : std::to_string(index);
  if (index >= 0 && !frame(-1)) return false;
  return request("POST", "/session/" + session_ + "/frame", "{\"id\":" + id + "}") == "{\"value\":null}";
}

std::string WebDriver::element(const std::string& css) {
  return member(request("POST", "/session/" + session_ + "/element",
                        "{\"using\":\"css selector\",\"value\":" + json_quote(css) + "}"),
                kElementKey);
}

bool WebDriver::click(const std::string& css) {
  std::string e = element(css);
  return !e.empty() &&
         request("POST", "/session/" + session_ + "/element/" + e + "/click") == "{\"value\":null}";
}

bool WebDriver::type(const std::string& css, const std::string& text) {
  std::string e = element(css);
  return !e.empty() && request("POST", "/session/" + session_ + "/element/" + e + "/value",
                               "{\"text\":" + json_quote(text) + "}") == "{\"value\":null}";
}

bool WebDriver::clear(const std::string& css) {
  std::string e = element(css);
  return !e.empty() &&
         request("POST", "/session/" + session_ + "/element/" + e + "/clear") == "{\"value\":null}";
}

bool WebDriver::click_at(int x, int y, int count) {
  std::string actions =
      "{\"actions\":[{\"type\":\"pointer\",\"id\":\"mouse\",\"parameters\":{\"pointerType\":"
      "\"mouse\"},\"actions\":[{\"type\":\"pointerMove\",\"duration\":0,\"origin\":\"viewport\","
      "\"x\":" +
      std::to_string(x) + ",\"y\":" + std::to_string(y) + "}";
  for (int i = 0; i < count; ++i)
    actions += ",{\"type\":\"pointerDown\",\"button\":0},{\"type\":\"pointerUp\",\"button\":0}";
  return request("POST", "/session/" + session_ + "/actions", actions + "]}]}") == "{\"value\":null}";
}

}  // namespace lumatap::e2e
