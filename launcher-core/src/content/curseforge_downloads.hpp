#pragma once

// CurseForge files brought into the content store: fetched by their SHA-1 and size from the
// file hosts, several mods of an install side by side, or imported from a file the player
// downloaded in a browser. The operations are members of `curseforge::CurseForge`, declared
// with the client and defined here, beside the store they need; include this header to call
// them.

#include "content/object_store.hpp"
#include "content/verified_content.hpp"
#include "providers/curseforge.hpp"
