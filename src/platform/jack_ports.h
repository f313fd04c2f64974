#pragma once
// What every JACK client of ours shares: reading the server's port list in one
// pass, client by client, the process-wide client that reads it while nothing
// else of ours is open, and the names of the clients this process opened, so
// that lists of other programs' audio never offer our own. Main thread, except
// where a function says otherwise.
#include <jack/jack.h>

#include <string>
#include <vector>

// libjack reports an absent server on standard error; asking a machine
// without JACK once a second would flood it. Install with jack_set_error_function.
void silentJackErrors(const char*);

// Port names in reading order: runs of digits compare as numbers, so "in_2"
// comes before "in_10" whatever order the server registered them in.
bool naturalLess(const std::string& a, const std::string& b);

struct JackClientPorts {
  std::string name;
  std::vector<std::string> inputs;   // full port names, in reading order
  std::vector<std::string> outputs;  // full port names, in reading order
  bool physical = false;             // the hardware's own client
  bool outputConnected = false;      // some output port has a connection
};

// Every client with audio ports, in the order the server lists them, read in one pass.
std::vector<JackClientPorts> readJackClients(jack_client_t* client);

// Opens a client of ours (the server may make the name unique) and notes its
// name; nullptr and *status when the server refuses. Any thread.
jack_client_t* openOwnJackClient(const std::string& name, jack_status_t* status = nullptr);
// Forgets a client of ours by the name the server gave it, before it is closed
// (or left to a server that is gone: such a client cannot even tell its name).
void forgetOwnJackClient(const std::string& name);
// Whether a client name is one this process opened. Any thread.
bool isOwnJackClient(const std::string& name);

// The client that reads the server's port list while no stream runs: one per
// process and server, opened at the first look and closed only by
// closeListingJackClient (see the .cpp). nullptr and *status when no server
// answers. Any thread.
jack_client_t* listingJackClient(const std::string& name, jack_status_t* status = nullptr);
// Closes the listing client and the held ones (platform/jack_client_open.h),
// for a process that is about to make another server its default while the
// old one runs on: libjack binds every client of a process to the server of
// the first client still open, so a lister left on the old server would make
// the new server's clients read the old one's ports and buffers. The program
// keeps one server while it runs; a test moves on.
void closeListingJackClient();
