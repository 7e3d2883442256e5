// Noticing that a watch's client went away. The HTTP library does not hand its handlers the
// connection, and a watch that has nothing to send would otherwise hold a worker thread until
// its time limit; so the handler finds its own socket by its two port numbers and polls it.
#pragma once

namespace orx::devcluster {

// The descriptor of this process's TCP socket on 127.0.0.1:local_port connected to
// remote_port, or -1.
int FindConnectedSocket(int local_port, int remote_port);

// True once the peer has closed or reset the connection.
bool PeerHasClosed(int fd);

}  // namespace orx::devcluster
