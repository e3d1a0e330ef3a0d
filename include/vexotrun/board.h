/* Vexo-Trun extension boards: the interface between the emulator and a board
 * library.
 *
 * A board is a shared library named in "VexoTrunIoBox.INI" (section
 * "EXTEND_BOARD", keys "ExtBoard0" .. "ExtBoard15") beside the emulator. The
 * emulator loads it, looks its entry points up by name (every one is
 * optional), asks it for its BoardInformation record and installs its port
 * handlers; the emulated program then reaches the board with IN and OUT.
 * The board calls back into the emulator through the vexotrun_* services,
 * which the executable exports by name: a board library links without them
 * and the dynamic loader binds them to the running emulator.
 *
 * Every service takes the board's slot number (0-15, as handed to
 * BoardInfomationService) first. A service refuses (does nothing and returns
 * its refused value) for a slot that holds no accepted board, and for a board
 * whose serviceFlags lack the bit the service needs.
 *
 * Plain C; usable from C and C++. Names spelt as the board interface has
 * always spelt them ("Intialize", "Infomation", "Progile").
 */
#ifndef VEXOTRUN_BOARD_H
#define VEXOTRUN_BOARD_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define VEXOTRUN_EXPORT __declspec(dllexport)
#else
#define VEXOTRUN_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#define VEXOTRUN_C_LINKAGE extern "C"
#else
#define VEXOTRUN_C_LINKAGE extern
#endif

/* Board entry points are defined with VEXOTRUN_BOARD_ENTRY; the host's
 * services are declared with VEXOTRUN_SERVICE. */
#define VEXOTRUN_BOARD_ENTRY VEXOTRUN_C_LINKAGE VEXOTRUN_EXPORT
#define VEXOTRUN_SERVICE VEXOTRUN_C_LINKAGE VEXOTRUN_EXPORT

#ifdef __cplusplus
#define VEXOTRUN_STATIC_ASSERT(condition, text) static_assert(condition, text)
#define VEXOTRUN_ALIGNOF(type) alignof(type)
#else
#define VEXOTRUN_STATIC_ASSERT(condition, text) _Static_assert(condition, text)
#define VEXOTRUN_ALIGNOF(type) _Alignof(type)
#endif

/* ---- serviceFlags bits: what a board may ask of the host ---- */
#define VEXOTRUN_FLAG_INTERRUPT 0x00000001u       /* vexotrun_signalInterrupt ("Use Interrupt") */
#define VEXOTRUN_FLAG_MAIN_MEMORY 0x00000002u     /* vexotrun_getMainMemoryPointer */
#define VEXOTRUN_FLAG_TEXT_VRAM 0x00000004u       /* vexotrun_getTextVramPointer */
#define VEXOTRUN_FLAG_VIEW_CHANGE 0x00000010u     /* vexotrun_setViewChange */
#define VEXOTRUN_FLAG_PORT_ACCESS 0x00000020u     /* vexotrun_inputPort, vexotrun_outputPort */
#define VEXOTRUN_FLAG_KEY_MESSAGE 0x00000040u     /* vexotrun_sendKeyMessage */
#define VEXOTRUN_FLAG_MEMORY_SEGMENT 0x10000000u  /* vexotrun_get/setMemorySegmentInfo */
#define VEXOTRUN_FLAG_SOUND 0x20000000u           /* a sound channel at loading, vexotrun_ext_Sound_Create */
#define VEXOTRUN_FLAG_SETTINGS_DIALOG 0x80000000u /* InfomationDialog from "Custom Setting" */

/* Size of the buffer vexotrun_getCurrentDirectory fills. */
#define VEXOTRUN_PATH_BUFFER_SIZE 260

/* ---- handlers ---- */
/* Port handlers run on the processor thread, with the 8-bit port number. */
typedef uint8_t (*VexoBoardPortIn)(uint8_t port);
typedef void (*VexoBoardPortOut)(uint8_t port, uint8_t value);
/* Memory page handlers, with the full 16-bit address. */
typedef uint8_t (*VexoPageRead)(uint16_t address);
typedef void (*VexoPageWrite)(uint16_t address, uint8_t value);

/* ---- the board's information record ----
 * Filled by the board and kept alive by it while the library is loaded. The
 * host reads each text up to its terminating zero, and never past the end of
 * its field. Field order is fixed; the layout is:
 *
 *   field          offset  size   (64-bit pointers)   offset  size
 *   sectionName         0    48                            0    48
 *   boardName          48   128                           48   128
 *   comment           176   128                          176   128
 *   copyright         304   128                          304   128
 *   url               432   256                          432   256
 *   mail              688   132                          688   132
 *   (padding)           -     -                          820     4
 *   portIn            820     4                          824     8
 *   portOut           824     4                          832     8
 *   firstPort         828     1                          840     1
 *   portCount         829     1                          841     1
 *   reserved          830     2                          842     2
 *   serviceFlags      832     4                          844     4
 *   total size 836, alignment 4                     total 848, alignment 8
 */
typedef struct BoardInformation {
    char sectionName[48]; /* the board's own section in VexoTrunIoBox.INI */
    char boardName[128];
    char comment[128];
    char copyright[128];
    char url[256];
    char mail[132];
    VexoBoardPortIn portIn;   /* null: the claimed ports read 0xFF */
    VexoBoardPortOut portOut; /* null: writes to the claimed ports are dropped */
    uint8_t firstPort;        /* first port claimed */
    uint8_t portCount;        /* ports claimed from firstPort on, wrapping after 0xFF; 0 = none */
    uint8_t reserved[2];
    uint32_t serviceFlags; /* VEXOTRUN_FLAG_* */
} BoardInformation;

/* ---- one page of the processor's memory map ----
 * Exchanged 16 at a time by vexotrun_getMemorySegmentInfo and
 * vexotrun_setMemorySegmentInfo. Page n covers n * 4096 .. n * 4096 + 4095.
 * A read handler takes precedence over the memory block; a page with neither
 * reads 0xFF; a page without write handler and memory drops writes.
 *
 *   field          offset  size   (64-bit pointers)   offset  size
 *   pageNumber          0     4                            0     4
 *   (padding)           -     -                            4     4
 *   memory              4     4                            8     8
 *   readHandler         8     4                           16     8
 *   writeHandler       12     4                           24     8
 *   total size 16, alignment 4                      total 32, alignment 8
 */
typedef struct MemorySegmentInfo {
    uint32_t pageNumber; /* 0-15; when setting, taken AND 15, and 0 ends the list */
    uint8_t* memory;     /* 4096-byte block */
    VexoPageRead readHandler;
    VexoPageWrite writeHandler;
} MemorySegmentInfo;

#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
VEXOTRUN_STATIC_ASSERT(offsetof(BoardInformation, mail) == 688, "BoardInformation layout");
VEXOTRUN_STATIC_ASSERT(offsetof(BoardInformation, portIn) == 824, "BoardInformation layout");
VEXOTRUN_STATIC_ASSERT(offsetof(BoardInformation, portOut) == 832, "BoardInformation layout");
VEXOTRUN_STATIC_ASSERT(offsetof(BoardInformation, firstPort) == 840, "BoardInformation layout");
VEXOTRUN_STATIC_ASSERT(offsetof(BoardInformation, portCount) == 841, "BoardInformation layout");
VEXOTRUN_STATIC_ASSERT(offsetof(BoardInformation, serviceFlags) == 844, "BoardInformation layout");
VEXOTRUN_STATIC_ASSERT(sizeof(BoardInformation) == 848, "BoardInformation layout");
VEXOTRUN_STATIC_ASSERT(VEXOTRUN_ALIGNOF(BoardInformation) == 8, "BoardInformation layout");
VEXOTRUN_STATIC_ASSERT(VEXOTRUN_ALIGNOF(MemorySegmentInfo) == 8, "MemorySegmentInfo layout");
VEXOTRUN_STATIC_ASSERT(offsetof(MemorySegmentInfo, memory) == 8, "MemorySegmentInfo layout");
VEXOTRUN_STATIC_ASSERT(offsetof(MemorySegmentInfo, readHandler) == 16, "MemorySegmentInfo layout");
VEXOTRUN_STATIC_ASSERT(offsetof(MemorySegmentInfo, writeHandler) == 24, "MemorySegmentInfo layout");
VEXOTRUN_STATIC_ASSERT(sizeof(MemorySegmentInfo) == 32, "MemorySegmentInfo layout");
#elif UINTPTR_MAX == 0xFFFFFFFFu
VEXOTRUN_STATIC_ASSERT(offsetof(BoardInformation, portIn) == 820, "BoardInformation layout");
VEXOTRUN_STATIC_ASSERT(offsetof(BoardInformation, portOut) == 824, "BoardInformation layout");
VEXOTRUN_STATIC_ASSERT(offsetof(BoardInformation, firstPort) == 828, "BoardInformation layout");
VEXOTRUN_STATIC_ASSERT(offsetof(BoardInformation, portCount) == 829, "BoardInformation layout");
VEXOTRUN_STATIC_ASSERT(offsetof(BoardInformation, serviceFlags) == 832, "BoardInformation layout");
VEXOTRUN_STATIC_ASSERT(sizeof(BoardInformation) == 836, "BoardInformation layout");
VEXOTRUN_STATIC_ASSERT(VEXOTRUN_ALIGNOF(BoardInformation) == 4, "BoardInformation layout");
VEXOTRUN_STATIC_ASSERT(offsetof(MemorySegmentInfo, memory) == 4, "MemorySegmentInfo layout");
VEXOTRUN_STATIC_ASSERT(offsetof(MemorySegmentInfo, readHandler) == 8, "MemorySegmentInfo layout");
VEXOTRUN_STATIC_ASSERT(offsetof(MemorySegmentInfo, writeHandler) == 12, "MemorySegmentInfo layout");
VEXOTRUN_STATIC_ASSERT(sizeof(MemorySegmentInfo) == 16, "MemorySegmentInfo layout");
#endif

/* ---- entry points a board library may export ----
 * Every one is optional; a missing one behaves as described. Called on the
 * emulator's UI thread unless noted.
 *
 * BoardInfomationService: store a pointer to the board's record through
 *   information and return non-zero to be accepted in that slot. Returning 0
 *   (or storing no record) declines: the slot stays unused and no other entry
 *   point is ever called for it. Missing: the library is not a board.
 * IntializeBoard: once after acceptance, before the board's ports are
 *   installed. Result ignored.
 * FinalizeBoard: once at shutdown, before the library is unloaded; the
 *   services still answer during the call.
 * InfomationDialog: the board's settings dialog, only for boards with
 *   VEXOTRUN_FLAG_SETTINGS_DIALOG; parentWindow is the host's dialog.
 * ReIntializeBoard, ReportCpuClock, SoundDataUpload, StateSaveOutputData,
 *   StateSaveInputData, OnBreakPoint: looked up and kept; the host does not
 *   call them.
 */
VEXOTRUN_BOARD_ENTRY int BoardInfomationService(BoardInformation** information, int slot);
VEXOTRUN_BOARD_ENTRY int IntializeBoard(void);
VEXOTRUN_BOARD_ENTRY int ReIntializeBoard(void);
VEXOTRUN_BOARD_ENTRY void FinalizeBoard(void);
VEXOTRUN_BOARD_ENTRY void ReportCpuClock(intptr_t value);
VEXOTRUN_BOARD_ENTRY void InfomationDialog(void* parentWindow);
VEXOTRUN_BOARD_ENTRY int SoundDataUpload(intptr_t first, intptr_t second);
VEXOTRUN_BOARD_ENTRY int StateSaveOutputData(intptr_t* result, intptr_t value);
VEXOTRUN_BOARD_ENTRY int StateSaveInputData(intptr_t first, intptr_t second);
VEXOTRUN_BOARD_ENTRY int OnBreakPoint(intptr_t value);

typedef int (*BoardInfomationServiceProc)(BoardInformation** information, int slot);
typedef int (*IntializeBoardProc)(void);
typedef int (*ReIntializeBoardProc)(void);
typedef void (*FinalizeBoardProc)(void);
typedef void (*ReportCpuClockProc)(intptr_t value);
typedef void (*InfomationDialogProc)(void* parentWindow);
typedef int (*SoundDataUploadProc)(intptr_t first, intptr_t second);
typedef int (*StateSaveOutputDataProc)(intptr_t* result, intptr_t value);
typedef int (*StateSaveInputDataProc)(intptr_t first, intptr_t second);
typedef int (*OnBreakPointProc)(intptr_t value);

/* ---- host services ----
 * Refused values in brackets. No service takes a lock: call them from the
 * board's port handlers (processor thread) to see a consistent machine. */

/* Machine mode: 0 = MZ-2000/2200, 1 = MZ-80B/80B2. [0] */
VEXOTRUN_SERVICE int vexotrun_getCpuMode(int slot);
/* Processor clock in kHz. [0] */
VEXOTRUN_SERVICE int vexotrun_getCpuClock(int slot);
/* T-states run since the processor started. [0] */
VEXOTRUN_SERVICE uint64_t vexotrun_getCpuInternalClock(int slot);
/* Copies the emulator's folder, ending with the path separator and
 * zero-terminated, into buffer, which must hold VEXOTRUN_PATH_BUFFER_SIZE
 * bytes; returns 0. [copies nothing, returns the slot number]. A null buffer
 * or a folder that would not fit: buffer left empty (when given), returns -1. */
VEXOTRUN_SERVICE int vexotrun_getCurrentDirectory(int slot, char* buffer);
/* The 64 KB main memory. VEXOTRUN_FLAG_MAIN_MEMORY. [null] */
VEXOTRUN_SERVICE uint8_t* vexotrun_getMainMemoryPointer(int slot);
/* The 4 KB text video memory. VEXOTRUN_FLAG_TEXT_VRAM. [null] */
VEXOTRUN_SERVICE uint8_t* vexotrun_getTextVramPointer(int slot);
/* Does nothing. */
VEXOTRUN_SERVICE void vexotrun_getGraphicRamPointers(int slot, intptr_t first, intptr_t second, intptr_t third);
/* Asks for a complete redraw and repaint of the display. VEXOTRUN_FLAG_VIEW_CHANGE. */
VEXOTRUN_SERVICE void vexotrun_setViewChange(int slot);
/* upDown 0: key press, 1: key release of the PC key numbered by the low 8
 * bits of pcKey (the numbers of the Windows virtual keys, which the key table
 * is indexed by), as a host key event; returns the keyboard's result. Other
 * upDown values do nothing. VEXOTRUN_FLAG_KEY_MESSAGE. [0]
 * The key table presses the machine's keys by position; row 11 of the key
 * matrix is GRPH (VK_TAB 09, VK_CONTROL 11, VK_NEXT 22), SFT LOCK (VK_CAPITAL
 * 14, VK_ESCAPE 1B, VK_PRIOR 21, VK_OEM_ATTN F0), SHIFT (VK_SHIFT 10) and KANA
 * (VK_SCROLL 91): the machine has no CTRL key. GRPH and KANA switch their mode
 * on and off; the key right of "/" (VK_OEM_102 E2) types "?", SHIFT with 0
 * types "_", SHIFT with a letter lower case. */
VEXOTRUN_SERVICE int vexotrun_sendKeyMessage(int slot, uint32_t pcKey, uint32_t upDown);
/* Raises a maskable interrupt; dataByte (low 8 bits) is the byte the device
 * puts on the data bus. VEXOTRUN_FLAG_INTERRUPT. */
VEXOTRUN_SERVICE void vexotrun_signalInterrupt(int slot, uint32_t dataByte);
/* IN from port (low 8 bits), as the emulated program would; 0xFF for a port
 * without handler. Runs the port's handler on the calling thread.
 * VEXOTRUN_FLAG_PORT_ACCESS. [0] */
VEXOTRUN_SERVICE uint32_t vexotrun_inputPort(int slot, uint32_t port);
/* OUT to port (low 8 bits). VEXOTRUN_FLAG_PORT_ACCESS. */
VEXOTRUN_SERVICE void vexotrun_outputPort(int slot, uint32_t port, uint32_t value);
/* Profile values in the board's section (BoardInformation.sectionName) of
 * VexoTrunIoBox.INI, with the Windows profile-file rules. */
/* Integer value, default 0. [0] */
VEXOTRUN_SERVICE uint32_t vexotrun_readProfileDword(int slot, const char* key);
/* Text value, default empty, cut to size - 1 characters and zero-terminated;
 * returns the characters copied. [0] */
VEXOTRUN_SERVICE uint32_t vexotrun_readProgileString(int slot, const char* key, char* buffer, uint32_t size);
/* Writes value in decimal ("%d"); non-zero on success; a null key returns 0. [0] */
VEXOTRUN_SERVICE int vexotrun_writeProfileDword(int slot, const char* key, int32_t value);
/* Writes text (null deletes the key); non-zero on success. A null key, or
 * a key or text with line breaks, is not written (returns 0). [0] */
VEXOTRUN_SERVICE int vexotrun_writeProgileString(int slot, const char* key, const char* text);
/* Replaces the file at path with size bytes of data the host's safe way: a
 * temporary file beside it, flushed to the disk and renamed over it, links
 * followed and permissions kept. A failure leaves the old file as it was and
 * is reported to the user (message and debug log) naming the file and the
 * reason; returns 1 on success, 0 on failure. A null path, or null data with
 * a size, returns 0. [0] */
VEXOTRUN_SERVICE int vexotrun_replaceFile(int slot, const char* path, const uint8_t* data, uint32_t size);
/* Fills entries[0..15] with pages 0-15; returns 1. VEXOTRUN_FLAG_MEMORY_SEGMENT. [0] */
VEXOTRUN_SERVICE int vexotrun_getMemorySegmentInfo(int slot, MemorySegmentInfo* entries);
/* Installs up to 16 entries in order until one whose pageNumber AND 15 is 0
 * (so page 0 cannot be replaced); returns 1. VEXOTRUN_FLAG_MEMORY_SEGMENT. [0] */
VEXOTRUN_SERVICE int vexotrun_setMemorySegmentInfo(int slot, const MemorySegmentInfo* entries);
/* Records channel as the board's sound channel; returns 0. VEXOTRUN_FLAG_SOUND. [0] */
VEXOTRUN_SERVICE int vexotrun_ext_Sound_Create(int slot, int32_t channel);

/* Reserved: accept their arguments, change nothing, return 0. */
VEXOTRUN_SERVICE int vexotrun_ext_Sound_Play(int slot, intptr_t value);
VEXOTRUN_SERVICE int vexotrun_ext_Sound_Stop(int slot, intptr_t value);
VEXOTRUN_SERVICE int vexotrun_dbg_getCpuInfomation(int slot, intptr_t value);
VEXOTRUN_SERVICE int vexotrun_dbg_playControl(int slot, intptr_t value);
VEXOTRUN_SERVICE int vexotrun_dbg_setInternalBreak(int slot, intptr_t value);
VEXOTRUN_SERVICE int vexotrun_dbg_setIoReadBreak(int slot, intptr_t value);
VEXOTRUN_SERVICE int vexotrun_dbg_setIoWriteBreak(int slot, intptr_t value);
VEXOTRUN_SERVICE int vexotrun_dbg_setMemoryReadBreak(int slot, intptr_t value);
VEXOTRUN_SERVICE int vexotrun_dbg_setMemoryWriteBreak(int slot, intptr_t value);
VEXOTRUN_SERVICE int vexotrun_dbg_setPcBreadPoint(int slot, intptr_t value);
VEXOTRUN_SERVICE int vexotrun_dbg_clearBreakPoint(int slot, intptr_t first, intptr_t second);
VEXOTRUN_SERVICE int vexotrun_dbg_emunBreadPoints(int slot, intptr_t first, intptr_t second);

#endif /* VEXOTRUN_BOARD_H */
