/*
 * Makes the shared setlists the store behind the shared player library.
 */
#include "dj/setlists.h"
#include "player/player_library.h"
#include "studio/wiring.h"

void wireSetlists() { PlayerLibrary::shared().setStore(&TALVENSetlists::shared()); }
