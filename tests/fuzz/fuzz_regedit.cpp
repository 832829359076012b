// Fuzz target for the REGEDIT4 importer: any text is either refused with a reason
// and nothing changed, or imported whole; what was imported exports as text that
// imports again without changing anything. Every input starts from the same fresh
// registry.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "tests/fuzz/FuzzMachine.h"

using fuzzing::Require;

namespace {

const char* const kFiles[] = {"", "-wal", "-shm"};

std::string ExportAll() {
  std::string all;
  for (const char16_t* root : {u"HKEY_CLASSES_ROOT", u"HKEY_CURRENT_USER", u"HKEY_LOCAL_MACHINE"}) {
    std::string text;
    Require(host::ExportRegistry(root, text));
    all += text;
  }
  return all;
}

// The registry's files as a fresh machine has them, put back before each input.
struct Fresh {
  std::string exported;
  std::string bytes[3];
  bool present[3] = {};
  Fresh() {
    fuzzing::Machine::Get();
    host::SetRegistryWriteAccess(std::string("HKCR,HKCU,HKLM"));
    exported = ExportAll();
    for (int i = 0; i < 3; ++i) {
      std::ifstream in(host::RegistryFile() + kFiles[i], std::ios::binary);
      present[i] = static_cast<bool>(in);
      bytes[i].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  void Restore() const {
    for (int i = 0; i < 3; ++i) {
      const std::string file = host::RegistryFile() + kFiles[i];
      if (present[i]) std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes[i];
      else std::filesystem::remove(file);
    }
  }
};

// The database's and the log's lengths and headers: the log grows with every
// frame written and gets new salts when it starts over, the database's header
// changes with every change moved into it. Equal prints mean nothing was written.
std::string FilesPrint() {
  std::string print;
  for (const char* suffix : {"", "-wal"}) {
    std::ifstream in(host::RegistryFile() + suffix, std::ios::binary);
    char head[100] = {};
    in.read(head, sizeof head);
    in.clear();
    in.seekg(0, std::ios::end);
    print += std::to_string(static_cast<long long>(in.tellg())) + ":" + std::string(head, sizeof head);
  }
  return print;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Fresh fresh;
  // Only an import that went through changed the files.
  static bool changed = false;
  if (changed) fresh.Restore();
  changed = false;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const std::string before = FilesPrint();
  if (!host::ImportRegistry(text, error)) {
    Require(!error.empty());
    if (FilesPrint() != before) Require(ExportAll() == fresh.exported);
    return 0;
  }
  changed = true;
  const std::string imported = ExportAll();
  // Each root out in UTF-8 and read back as UTF-8.
  for (const char16_t* root : {u"HKEY_CLASSES_ROOT", u"HKEY_CURRENT_USER", u"HKEY_LOCAL_MACHINE"}) {
    std::string exported;
    Require(host::ExportRegistry(root, exported, true));
    Require(host::ImportRegistry(exported, error, true));
  }
  Require(ExportAll() == imported);
  return 0;
}
