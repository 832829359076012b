// Saving and loading a remembered list of 1,000 entries through the registry, each
// operation opening and closing its key; and one lookup outside any list save.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/machine.h"
#include "platform/registry.h"
#include "support/ProgramState.h"
#include "support/Registry.h"
#include "support/mdlRegList.h"
#include "tests/testing/TempPrefix.h"

namespace {

const Text kList = u"SOFTWARE\\Holvenar\\Zemfo\\Recent Path";

Collection Entries(int count) {
  Collection list;
  for (int i = 0; i < count; ++i) {
    Text entry = u"C:\\Документы\\Папка " + cp::Ascii(std::to_string(i));
    list.Add(entry, u"k" + entry);
  }
  return list;
}

void BM_SaveList1000(benchmark::State& state) {
  testing_support::TempPrefix machine;
  host::SetRegistryWriteAccess(std::string("HKLM"));
  Collection list = Entries(1000);
  SaveCollectionToRegistry(win::HKEY_LOCAL_MACHINE, kList, list, list);
  for (auto _ : state) SaveCollectionToRegistry(win::HKEY_LOCAL_MACHINE, kList, list, list);
  host::SetRegistryWriteAccess(std::nullopt);
}
BENCHMARK(BM_SaveList1000)->Unit(benchmark::kMillisecond);

void BM_LoadList1000(benchmark::State& state) {
  testing_support::TempPrefix machine;
  host::SetRegistryWriteAccess(std::string("HKLM"));
  Collection list = Entries(1000);
  SaveCollectionToRegistry(win::HKEY_LOCAL_MACHINE, kList, list, list);
  Collection values, names;
  for (auto _ : state) {
    LoadCollectionFromRegistry(win::HKEY_LOCAL_MACHINE, kList, values, names);
    benchmark::DoNotOptimize(values.Count());
  }
  if (values.Count() != 1000) state.SkipWithError("the list did not load whole");
  host::SetRegistryWriteAccess(std::nullopt);
}
BENCHMARK(BM_LoadList1000)->Unit(benchmark::kMillisecond);

// A single value read on its own: the database is opened for each call.
void BM_GetRegValue(benchmark::State& state) {
  testing_support::TempPrefix machine;
  host::SetRegistryWriteAccess(std::string("HKLM"));
  SetRegValue(win::HKEY_LOCAL_MACHINE, u"SOFTWARE\\Holvenar\\Zemfo", u"EmptyFolderSize", u"100", 0);
  for (auto _ : state) benchmark::DoNotOptimize(GetRegValue(win::HKEY_LOCAL_MACHINE, u"SOFTWARE\\Holvenar\\Zemfo", u"EmptyFolderSize"));
  host::SetRegistryWriteAccess(std::nullopt);
}
BENCHMARK(BM_GetRegValue)->Unit(benchmark::kMicrosecond);

// A lookup of the last value of a 1,000-entry list: one enumeration call per value.
void BM_GetRegValueLastOf1000(benchmark::State& state) {
  testing_support::TempPrefix machine;
  host::SetRegistryWriteAccess(std::string("HKLM"));
  Collection list = Entries(1000);
  SaveCollectionToRegistry(win::HKEY_LOCAL_MACHINE, kList, list, list);
  const Text last = list.Item(1000);
  for (auto _ : state) benchmark::DoNotOptimize(GetRegValue(win::HKEY_LOCAL_MACHINE, kList, last));
  if (GetRegValue(win::HKEY_LOCAL_MACHINE, kList, last) != last) state.SkipWithError("the value was not found");
  host::SetRegistryWriteAccess(std::nullopt);
}
BENCHMARK(BM_GetRegValueLastOf1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
