/* Machine-information library: the machine's identification as the firmware's
 * SMBIOS tables give it.
 *
 * Call DMIInit first; it reads and decodes the tables once. The queries then
 * answer from that state until DMIFree releases it. Queries made outside an
 * Init/Free pair answer as for an empty table: empty texts, false.
 *
 * Texts are plain ASCII: bytes outside 0x20..0x7E show as '.', and a missing
 * structure, string number 0 or a string number without a string gives the
 * empty text. Every text function writes at most `size` bytes including the
 * terminating zero (a longer text is cut) and returns the number of
 * characters written before the zero; with a null buffer or size <= 0 it
 * writes nothing and returns 0.
 *
 * The tables come from /sys/firmware/dmi/tables, or from the file named by
 * the environment variable SMBQ32_DUMP (the binary dump form: the entry point
 * at offset 0, its table address giving the table's offset in the file).
 *
 * Not thread-safe: call from one thread.
 */
#ifndef SMBQ32_H
#define SMBQ32_H

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Nonzero when an entry point and its table were read; 0 otherwise (the
 * queries then answer as for an empty table). */
int DMIInit(void);

/* BIOS information (type 0): vendor, version, release date as the firmware
 * writes it (usually MM/DD/YYYY). */
int DMIGetBIOSVendor(char* buf, int size);
int DMIGetBIOSVersion(char* buf, int size);
int DMIGetBIOSRelDate(char* buf, int size);

/* The library's own version, 1.10 unless SMBQ32_VERSION ("MAJOR.MINOR") was
 * set at DMIInit. Sets every non-null argument; returns true. */
bool DMIGetDLLVersion(int* major, int* minor);

/* True when the first word of the system manufacturer (type 1) is "Ketrel",
 * in any case ("Ketrel", "KETREL Inc.", "Ketrel, Inc."). */
bool DMIIsKetrelMachine(void);

/* Base board product name (type 2) and system serial number (type 1). */
int DMIGetBsBrdProductName(char* buf, int size);
int DMIGetSysSerialNum(char* buf, int size);

/* Releases what DMIInit loaded. */
void DMIFree(void);

#ifdef __cplusplus
}
#endif

#endif
