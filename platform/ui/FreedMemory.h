// Memory that a burst of work freed, given back once the program is at rest.
#pragma once

namespace platform {

// Gives the memory freed in a burst of work (a start, a window opened, filled
// or closed: pictures of every size, tables built and dropped) back to the
// system once the thread has gone on for a while without another burst: the
// allocator keeps it for requests that a window at rest never makes, and the
// pages of the resource modules, read whole at their load, go back to the
// system's file cache. Each call puts the moment off again; on the
// user-interface thread.
void ReleaseFreedMemoryWhenQuiet();

// For the application's idle round: a heap grown by a megabyte or more since
// the last look was such a burst, and its memory is released when quiet.
// A look costs a comparison.
void NoteHeapGrowth();

// Forgets a release still to come: the application that asked for it ends.
void CancelFreedMemoryRelease();

}  // namespace platform
