// picgen OUTPUT_DIR: draws every picture of the configuration pages into
// OUTPUT_DIR. The output depends on nothing but this program, so repeated runs
// give the same bytes.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "draw.h"
#include "gif_writer.h"
#include "jpeg_writer.h"
#include "picture_table.h"
#include "quantize.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> render(const picgen::PictureJob& job) {
  const picgen::PictureInfo& info = *job.info;
  if (info.family == picgen::Family::Paper)
    return picgen::encode_jpeg(info.width, info.height, picgen::draw_paper(info.width, info.height), 92);
  std::vector<picgen::Image> frames = picgen::draw_frames(info, job.state);
  return picgen::encode_gif(picgen::index_frames(frames, picgen::matte_for(info), info.transparent));
}

void write_file(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// A picture dropped from the table must not linger in the folder the pages
// are built from.
void remove_stale(const fs::path& dir, const std::set<std::string>& keep) {
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    std::string ext = entry.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if ((ext == ".gif" || ext == ".jpg") && !keep.count(entry.path().filename().string()))
      fs::remove(entry.path());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  try {
    const fs::path dir = argv[1];
    fs::create_directories(dir);
    std::set<std::string> written;
    for (const picgen::PictureJob& job : picgen::picture_jobs()) {
      const std::vector<uint8_t> bytes = render(job);
      for (const std::string& name : job.files) {
        write_file(dir / name, bytes);
        written.insert(name);
      }
    }
    remove_stale(dir, written);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "picgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
