// press: a press of one button, delivered to the key service as a physical
// key would reach it.   press ID   (201 ... 503)
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "buttons.h"
#include "keyd_protocol.h"
#include "keyd_socket.h"

int main(int argc, char** argv) {
  using namespace lumatap::buttons;
  if (argc != 2 || !parse_button_id(argv[1])) {
    std::fprintf(stderr, "usage: press ID   (a button id: 201-207, 501-503)\n");
    return 2;
  }
  int fd = keyd::connect_service(true, 3000);
  if (fd < 0) {
    std::fprintf(stderr, "press: the key service cannot be reached\n");
    return 1;
  }
  keyd::Message m;
  m.verb = keyd::Verb::Press;
  m.id = *parse_button_id(argv[1]);
  if (!keyd::send_all(fd, keyd::format(m))) return 1;
  // The answer says what became of the press.
  keyd::LineBuffer in;
  std::string line;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) break;
    char buf[256];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0 || !in.feed(buf, static_cast<std::size_t>(n))) break;
    while (in.next(line)) {
      auto answer = keyd::parse(line);
      if (answer && answer->verb == keyd::Verb::Done && answer->id == m.id) {
        std::printf("%s\n", keyd::outcome_name(answer->outcome));
        close(fd);
        return answer->outcome == keyd::Outcome::Failed ? 1 : 0;
      }
    }
  }
  close(fd);
  std::fprintf(stderr, "press: no answer from the key service\n");
  return 1;
}
