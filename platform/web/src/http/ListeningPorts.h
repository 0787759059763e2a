#pragma once
// The entries of civetweb's "listening_ports" option as the server binds
// them ("[ADDRESS:]PORT[s|r]", comma-separated, "+PORT" for every address):
// civetweb reports only the bound port of each, so the address is read here,
// in the same order.
#include <string>
#include <vector>

namespace web {

struct ListeningEntry {
  std::string address;  // "0.0.0.0" when the entry names none
  int port = 0;
  bool tls = false;
};

// The entries of the option's value; civetweb's default "8080" when unset.
std::vector<ListeningEntry> ParseListeningPorts(const std::string& value);

// Whether one of the entries names a fixed port that another socket holds:
// a bind civetweb would try fails with EADDRINUSE.
bool AnyListeningPortInUse(const std::vector<ListeningEntry>& entries);

// Opens and at once closes a connection to each entry's bound port (the
// loopback address for an entry on every address): civetweb's listener
// looks at its stop only between two waits for a connection, each up to
// seconds long, and a knock ends the wait it is in. Errors are ignored.
void KnockOnListeningPorts(const std::vector<ListeningEntry>& bound);

}  // namespace web
