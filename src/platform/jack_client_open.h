#pragma once
// Opening a JACK client so that two processes on two servers cannot take each
// other's.
//
// libjack names a client's notification socket after the client alone
// (/dev/shm/jack_<name>_<uid>_0), not after its server. Two processes that
// open clients of one name on two servers at the same moment bind one path:
// one server then connects to the other process's socket, or finds none and
// refuses the client ("Cannot open client"). Our programs open their clients
// one at a time across the machine, under one lock file, each holding it until
// libjack has taken its server's connection and removed the path.
//
// A process's first client on a server is one it holds (see the .cpp), so that
// no client opens into a slot of libjack's wake-up table that a departed
// client left behind.
#include <jack/jack.h>

#include <string>

// jack_client_open under the machine-wide lock. A lock held elsewhere for
// longer than a client open can take (a hung server) is waited for 10 s, then
// the open goes ahead without it. Any thread, never the audio thread.
jack_client_t* openJackClient(const std::string& name, jack_options_t options, jack_status_t* status);

// Whether a client name (as the server gave it) is one of the process's held
// clients: inactive and without ports, open until releaseHeldJackClients. Any thread.
bool isHeldJackClient(const std::string& name);
// Closes the held clients, for a process that is about to make another server
// its default (libjack binds a process's clients to the server of the first
// one still open). Any thread, never the audio thread.
void releaseHeldJackClients();

// The lock file, for other programs' JACK clients (jack_lsp) run under flock(1).
std::string jackClientOpenLockPath();
