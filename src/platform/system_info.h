#pragma once
// What this machine is: its model name, operating system and memory, read from
// the kernel's /sys and /proc files and the C library. Any thread.
#include <cstdint>
#include <string>

// The machine's model: the firmware's vendor and product name
// (<root>/sys/class/dmi/id), else the device tree's model (<root>/proc/device-tree/model,
// as on ARM boards), else "unknown". `root` is "/" but for tests.
std::string hardwareModel(const std::string& root = "/");

// The operating system's name and version followed by the kernel's, such as
// "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64".
std::string operatingSystemVersion();

// Installed memory in bytes.
uint64_t physicalMemoryBytes();
