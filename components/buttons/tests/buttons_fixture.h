// A temporary installation with the button classes registered and a private
// runtime folder, and small helpers to talk to the objects through IDispatch.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "com/com.h"
#include "temp_dir.h"

namespace lumatap::buttons::test {

std::string bin_dir();

class ButtonsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the original setting of a button under HKLM.
  struct Original {
    std::string title, path;
    bool app = false, internet = false, vorp = false;
    std::string internet_path, internet_cmd, app_path, app_cmd, prog_path, prog_cmd;
  };
  static void write_original(int id, const Original& o);
  static Original simple(std::string title, std::string path, bool app = false, bool internet = false) {
    Original o;
    o.title = std::move(title);
    o.path = std::move(path);
    o.app = app;
    o.internet = internet;
    return o;
  }

  lumatap::test::TempDir dir_{"buttons"};
  std::string prefix_ = dir_.path().string();
  std::string runtime_;
};

// A new object of the class with ButtonID set as the page bridge sets it (a property write).
IDispatch* create(REFCLSID clsid, const std::string& button_id);
VARIANT get(IDispatch* d, const char* name);
std::string get_text(IDispatch* d, const char* name);
bool get_bool(IDispatch* d, const char* name);
HRESULT put_text(IDispatch* d, const char* name, const std::string& value);
HRESULT call(IDispatch* d, const char* name, const std::string* arg = nullptr);

}  // namespace lumatap::buttons::test
