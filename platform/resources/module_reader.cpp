/*
 * Serves bounded reads of a module's bytes, either from an open file or from a span in memory.
 * Opening a path yields a reader that owns the descriptor. Callers then ask for ranges, and one
 * that passes the recorded end is refused before anything is copied.
 */
#include "resources/module_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/errors.h"

namespace lumatap::rsrc {

namespace {

class FileReader final : public ByteReader {
 public:
  FileReader(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  ~FileReader() override { ::close(fd_); }
  std::uint64_t size() const override { return size_; }
  bool read(std::uint64_t offset, void* dst, std::size_t n) const override {
    // Testing offset first keeps size_ - offset from wrapping, and comparing n with the remainder
    // avoids overflow in offset + n. With size_ 100 and offset 90, n may be 10 but not 11.
    if (offset > size_ || n > size_ - offset) return false;
    auto* p = static_cast<char*>(dst);
    while (n > 0) {
      // pread may return fewer bytes than asked, so the loop advances until n is used up; a
      // failure midway leaves dst partly written.
      ssize_t got = ::pread(fd_, p, n, static_cast<off_t>(offset));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;  // the file shrank under us
      p += got;
      n -= static_cast<std::size_t>(got);
      offset += static_cast<std::uint64_t>(got);
    }
    return true;
  }

 private:
  int fd_;
  std::uint64_t size_;
};

}  // namespace

bool ByteReader::read_vector(std::uint64_t offset, std::uint64_t n, std::vector<std::uint8_t>& out) const {
  // Checked before the resize, so a huge n taken from a damaged header fails without a matching
  // allocation.
  if (offset > size() || n > size() - offset) return false;
  out.resize(static_cast<std::size_t>(n));
  return n == 0 || read(offset, out.data(), out.size());
}

bool SpanReader::read(std::uint64_t offset, void* dst, std::size_t n) const {
  if (offset > bytes_.size() || n > bytes_.size() - offset) return false;
  if (n) std::memcpy(dst, bytes_.data() + offset, n);
  return true;
}

std::unique_ptr<ByteReader> open_file_reader(const std::string& unix_path, std::uint32_t& error) {
  // Non-blocking so that a FIFO cannot stall us before the regular-file check.
  int fd = ::open(unix_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = errno == ENOENT    ? ERROR_FILE_NOT_FOUND
            : errno == ENOTDIR ? ERROR_PATH_NOT_FOUND
                               : ERROR_ACCESS_DENIED;
    return nullptr;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = ERROR_ACCESS_DENIED;
    return nullptr;
  }
  return std::make_unique<FileReader>(fd, static_cast<std::uint64_t>(st.st_size));
}

}  // namespace lumatap::rsrc
