// Bounded random access to a module's bytes, from a file or from memory, so
// the ELF and PE readers never need the whole file. Internal to the layer.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace lumatap::rsrc {

class ByteReader {
 public:
  virtual ~ByteReader() = default;
  virtual std::uint64_t size() const = 0;
  // Reads exactly n bytes at offset; false when any of them lies past the end.
  virtual bool read(std::uint64_t offset, void* dst, std::size_t n) const = 0;

  bool read_vector(std::uint64_t offset, std::uint64_t n, std::vector<std::uint8_t>& out) const;
};

class SpanReader final : public ByteReader {
 public:
  explicit SpanReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  bool read(std::uint64_t offset, void* dst, std::size_t n) const override;

 private:
  std::span<const std::uint8_t> bytes_;
};

// Opening a file for reading. On failure returns nullptr and sets error to a
// platform error code (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND,
// ERROR_ACCESS_DENIED for folders and unreadable files).
std::unique_ptr<ByteReader> open_file_reader(const std::string& unix_path, std::uint32_t& error);

}  // namespace lumatap::rsrc
