// Fuzz target for the platform.conf reader: any text as the prefix's settings
// starts the platform with a drive table that holds to its rules (C: and Z:
// always there, letters once each in order, absolute host roots), and every drive,
// setting and variable can be asked for.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string_view>

#include "platform/registry.h"
#include "tests/fuzz/FuzzMachine.h"

using fuzzing::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzzing::Machine& machine = fuzzing::Machine::Get();
  {
    std::ofstream out(machine.Prefix() + "/platform.conf", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  machine.Start();

  const std::vector<host::DriveMapping>& drives = host::DriveTable();
  bool c = false, z = false;
  char previous = 0;
  for (const host::DriveMapping& d : drives) {
    Require(d.letter >= 'A' && d.letter <= 'Z' && d.letter > previous);
    Require(!d.hostRoot.empty() && d.hostRoot[0] == '/');
    Require(host::FindDrive(d.letter) == &d);
    previous = d.letter;
    c |= d.letter == 'C';
    z |= d.letter == 'Z';
    const Text root = Text(1, static_cast<char16_t>(d.letter)) + u":\\";
    win::GetDriveTypeA(root);
    Text label;
    win::GetVolumeInformationA(root, &label);
  }
  Require(c && z);
  for (const char* section : {"system", "drives", "environment", "registry"})
    for (const char* key : {"family", "c", "d", "computername", "write", ""}) host::ConfigValue(section, key);
  for (win::HKEY root : {win::HKEY_CLASSES_ROOT, win::HKEY_CURRENT_USER, win::HKEY_LOCAL_MACHINE})
    host::RegistryRootWritable(root);
  for (const char16_t* name : {u"COMPUTERNAME", u"OS", u"PATH", u"SystemRoot", u"TEMP", u"USERPROFILE"})
    win::GetEnvironmentVariableA(name);
  // With Z: still the host root, the data folder maps to a program path and back.
  if (host::FindDrive('Z')->hostRoot == "/") Require(host::ToHostPath(host::FromHostPath(machine.Data())).has_value());
  return 0;
}
