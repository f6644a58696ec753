// The download server's address: from the version configuration, else the
// hardware-audit server of the address configuration, else this machine.
#ifndef OSTREL_CENTRE_DOWNLOAD_SERVER_H_
#define OSTREL_CENTRE_DOWNLOAD_SERVER_H_

namespace ostrel {

// "ip:port" (":port" only when a port is configured) and its terminator into
// `buffer`; 0, and the buffer cleared, when there is none or it does not fit.
int DownloadServer(char* buffer, unsigned size);

}  // namespace ostrel

#endif  // OSTREL_CENTRE_DOWNLOAD_SERVER_H_
