// SPDX-License-Identifier: MIT
// virtual-board: an output board made through /dev/uhid, for trying Vantrel
// without hardware and for the system tests.
//
// The board is a USB HID device (vendor 0x0838, product 0x0438, name
// "Vantrel" unless told otherwise) with numbered output reports 2 (switch
// on), 3 (switch off) and 4 (reset). It prints every output report it
// receives on standard output, one line each, with the CLOCK_MONOTONIC time
// in seconds, the bytes and their meaning, and keeps the state of its eight
// ports. SIGINT or SIGTERM destroys the device and ends the program.

#include <linux/uhid.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Options {
    std::string product = "Vantrel";
    uint16_t vendorId = 0x0838;
    uint16_t productId = 0x0438;
    // The declared output report length, report ID byte included.
    unsigned outputLength = 3;
};

constexpr unsigned MaxOutputLength = UHID_DATA_MAX;

void usage()
{
    std::fprintf(stderr,
                 "usage: virtual-board [--product TEXT] [--vid HEX] [--pid HEX] [--length N]\n"
                 "  --product TEXT  the device's name, which the system reports as its\n"
                 "                  product string (default \"Vantrel\"; may be empty)\n"
                 "  --vid HEX       vendor ID (default 0838)\n"
                 "  --pid HEX       product ID (default 0438)\n"
                 "  --length N      declared output report length, report ID included\n"
                 "                  (default 3, from 2 to %u)\n"
                 "Needs read and write access to /dev/uhid.\n",
                 MaxOutputLength);
}

bool parseNumber(std::string_view text, int base, unsigned max, unsigned& value)
{
    unsigned parsed = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, parsed, base);
    if (text.empty() || ec != std::errc() || ptr != end || parsed > max)
        return false;
    value = parsed;
    return true;
}

bool parseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        if (i + 1 >= argc)
            return false;
        const std::string_view value = argv[++i];
        unsigned number = 0;
        if (name == "--product") {
            if (value.size() >= sizeof(uhid_create2_req::name))
                return false;
            options.product = value;
        } else if (name == "--vid" && parseNumber(value, 16, 0xFFFF, number)) {
            options.vendorId = uint16_t(number);
        } else if (name == "--pid" && parseNumber(value, 16, 0xFFFF, number)) {
            options.productId = uint16_t(number);
        } else if (name == "--length" && parseNumber(value, 10, MaxOutputLength, number) && number >= 2) {
            options.outputLength = number;
        } else {
            return false;
        }
    }
    return true;
}

// A vendor-defined application collection with the output reports 2, 3 and 4,
// each of `dataBytes` bytes after its report ID.
std::vector<uint8_t> reportDescriptor(unsigned dataBytes)
{
    std::vector<uint8_t> d = {
        0x06, 0x00, 0xFF,  // Usage Page (vendor defined 0xFF00)
        0x09, 0x01,        // Usage (1)
        0xA1, 0x01,        // Collection (Application)
        0x15, 0x00,        //   Logical Minimum (0)
        0x26, 0xFF, 0x00,  //   Logical Maximum (255)
        0x75, 0x08,        //   Report Size (8)
    };
    for (uint8_t id : {2, 3, 4}) {
        d.insert(d.end(), {0x85, id,                                           // Report ID
                           0x96, uint8_t(dataBytes), uint8_t(dataBytes >> 8),  // Report Count
                           0x09, 0x01,                                         // Usage (1)
                           0x91, 0x02});                                       // Output (Data, Variable, Absolute)
    }
    d.push_back(0xC0);  // End Collection
    return d;
}

bool send(int fd, const uhid_event& event)
{
    return write(fd, &event, sizeof event) == ssize_t(sizeof event);
}

void stamp()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("%lld.%06ld ", static_cast<long long>(now.tv_sec), now.tv_nsec / 1000);
}

std::string portList(uint8_t mask)
{
    std::string ports;
    for (int port = 1; port <= 8; ++port) {
        if (mask & (1u << (port - 1)))
            ports += (ports.empty() ? "" : ",") + std::to_string(port);
    }
    return ports.empty() ? "none" : ports;
}

// Prints one output report and applies it to the ports.
void receive(const uint8_t* data, size_t size, uint8_t& ports)
{
    stamp();
    std::printf("output");
    for (size_t i = 0; i < size; ++i)
        std::printf(" %02x", data[i]);
    const uint8_t id = size > 0 ? data[0] : 0;
    const uint8_t mask = size > 1 ? data[1] : 0;
    if (size >= 3 && id == 2) {
        ports |= mask;
        std::printf(" | on %s", portList(mask).c_str());
    } else if (size >= 3 && id == 3) {
        ports &= uint8_t(~mask);
        std::printf(" | off %s", portList(mask).c_str());
    } else if (size >= 3 && id == 4 && mask == 0x4D) {
        ports = 0;
        std::printf(" | reset");
    } else {
        std::printf(" | unknown");
    }
    std::printf(" | ports on: %s\n", portList(ports).c_str());
}

// Answers the kernel's report requests, which this board does not support.
void refuse(int fd, const uhid_event& request)
{
    uhid_event reply{};
    if (request.type == UHID_GET_REPORT) {
        reply.type = UHID_GET_REPORT_REPLY;
        reply.u.get_report_reply.id = request.u.get_report.id;
        reply.u.get_report_reply.err = EIO;
    } else {
        reply.type = UHID_SET_REPORT_REPLY;
        reply.u.set_report_reply.id = request.u.set_report.id;
        reply.u.set_report_reply.err = EIO;
    }
    send(fd, reply);
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, options)) {
        usage();
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
    const int signals = signalfd(-1, &stopSignals, SFD_CLOEXEC);

    const int fd = open("/dev/uhid", O_RDWR | O_CLOEXEC);
    if (fd < 0 || signals < 0) {
        std::fprintf(stderr, "virtual-board: cannot open /dev/uhid: %s\n", std::strerror(errno));
        return 1;
    }

    const std::vector<uint8_t> descriptor = reportDescriptor(options.outputLength - 1);
    uhid_event create{};
    create.type = UHID_CREATE2;
    std::memcpy(create.u.create2.name, options.product.data(), options.product.size());
    std::snprintf(reinterpret_cast<char*>(create.u.create2.phys), sizeof create.u.create2.phys, "virtual-board/%d",
                  int(getpid()));
    create.u.create2.rd_size = uint16_t(descriptor.size());
    create.u.create2.bus = BUS_USB;
    create.u.create2.vendor = options.vendorId;
    create.u.create2.product = options.productId;
    std::memcpy(create.u.create2.rd_data, descriptor.data(), descriptor.size());
    if (!send(fd, create)) {
        std::fprintf(stderr, "virtual-board: cannot create the device: %s\n", std::strerror(errno));
        return 1;
    }
    stamp();
    std::printf("created vid=%04x pid=%04x length=%u product=\"%s\"\n", options.vendorId, options.productId,
                options.outputLength, options.product.c_str());

    uint8_t ports = 0;
    pollfd fds[] = {{fd, POLLIN, 0}, {signals, POLLIN, 0}};
    while (fds[1].revents == 0) {
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        if (!(fds[0].revents & POLLIN))
            continue;
        uhid_event event{};
        if (read(fd, &event, sizeof event) <= 0)
            break;
        switch (event.type) {
        case UHID_OUTPUT:
            receive(event.u.output.data, std::min<size_t>(event.u.output.size, UHID_DATA_MAX), ports);
            break;
        case UHID_OPEN:
            stamp();
            std::printf("opened\n");
            break;
        case UHID_CLOSE:
            stamp();
            std::printf("closed\n");
            break;
        case UHID_GET_REPORT:
        case UHID_SET_REPORT:
            refuse(fd, event);
            break;
        default:
            break;
        }
    }

    uhid_event destroy{};
    destroy.type = UHID_DESTROY;
    send(fd, destroy);
    close(fd);
    stamp();
    std::printf("destroyed\n");
    return 0;
}
