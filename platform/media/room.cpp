/*
 * Probes whether the process can still get the descriptors and a thread that a pipeline needs, by
 * taking them and giving them back at once. One /dev/null descriptor is duplicated until
 * `descriptors` are held or the system refuses, and all are closed. Only then is a thread started
 * and joined.
 */
#include "platform/media/room.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <system_error>
#include <thread>
#include <vector>

namespace media {

HRESULT CheckRoomForPipeline(int descriptors)
{
    // Taken and given back at once: what is left is what the pipeline finds.
    std::vector<int> taken;
    bool refused = false;
    const int first = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (first < 0) {
        refused = errno == EMFILE || errno == ENFILE;
    } else {
        taken.push_back(first);
        while (int(taken.size()) < descriptors && !refused) {
            // Copies take numbers from 3 up and close on exec.
            const int fd = fcntl(first, F_DUPFD_CLOEXEC, 3);
            if (fd < 0)
                refused = true;
            else
                taken.push_back(fd);
        }
    }
    for (int fd : taken) close(fd);
    if (refused) return E_OUTOFMEMORY;
    try {
        std::thread([] {}).join();
    } catch (const std::system_error&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

}  // namespace media
