// The duplicate search's extra folders and their remembered list.
#include "duplicates/SourceFolders.h"

#include "platform/registry.h"
#include "support/ProgramState.h"
#include "support/Collection.h"
#include "support/mdlRegList.h"

std::vector<Text> SourceFolders;

namespace {
// The list lives until the program ends; the common exit releases it.
const bool releasedAtQuit = (AddQuitHook(ReleaseSourceFolders), true);
}  // namespace

void LoadSourceFolders() {
  Collection values;
  Collection names;
  LoadCollectionFromRegistry(win::HKEY_LOCAL_MACHINE, DoublesSourcesKey, values, names);
  SourceFolders = values.Items();
}

void ReleaseSourceFolders() { std::vector<Text>().swap(SourceFolders); }
