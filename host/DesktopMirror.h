// The installation's mirror of the user's desktop (the Programs folders'
// applications, Favorites' bookmarks, the recommended programs) is brought in
// step at each start by the installation's lumatap-mirror, started without
// waiting for it: the trees and the list are read pages later, and a start
// whose desktop has not changed writes nothing.
#pragma once

// Starts the mirror when the installation has it; a missing one is no error.
void StartDesktopMirror();
