// The values of protocol version 1.9 of the TWAIN acquisition protocol that our source manager answers: data
// groups, data argument types, messages, return and condition codes, container and item types, capabilities and
// their values, and the sizes of the records as the protocol lays them out (32-bit fields, 2-byte packing).
#pragma once

#include <cstddef>
#include <cstdint>

namespace qm::twain {

// Data groups.
inline constexpr uint32_t DG_CONTROL = 0x0001;
inline constexpr uint32_t DG_IMAGE = 0x0002;

// Data argument types.
inline constexpr uint16_t DAT_NULL = 0x0000;
inline constexpr uint16_t DAT_CAPABILITY = 0x0001;
inline constexpr uint16_t DAT_EVENT = 0x0002;
inline constexpr uint16_t DAT_IDENTITY = 0x0003;
inline constexpr uint16_t DAT_PARENT = 0x0004;
inline constexpr uint16_t DAT_PENDINGXFERS = 0x0005;
inline constexpr uint16_t DAT_SETUPMEMXFER = 0x0006;
inline constexpr uint16_t DAT_SETUPFILEXFER = 0x0007;
inline constexpr uint16_t DAT_STATUS = 0x0008;
inline constexpr uint16_t DAT_USERINTERFACE = 0x0009;
inline constexpr uint16_t DAT_IMAGEINFO = 0x0101;
inline constexpr uint16_t DAT_IMAGELAYOUT = 0x0102;
inline constexpr uint16_t DAT_IMAGEMEMXFER = 0x0103;
inline constexpr uint16_t DAT_IMAGENATIVEXFER = 0x0104;
inline constexpr uint16_t DAT_IMAGEFILEXFER = 0x0105;

// Messages.
inline constexpr uint16_t MSG_NULL = 0x0000;
inline constexpr uint16_t MSG_GET = 0x0001;
inline constexpr uint16_t MSG_GETCURRENT = 0x0002;
inline constexpr uint16_t MSG_GETDEFAULT = 0x0003;
inline constexpr uint16_t MSG_GETFIRST = 0x0004;
inline constexpr uint16_t MSG_GETNEXT = 0x0005;
inline constexpr uint16_t MSG_SET = 0x0006;
inline constexpr uint16_t MSG_RESET = 0x0007;
// This message and the next travel from the source to the application: they come back in TWMessage
// of the event record, in answer to MSG_PROCESSEVENT.
inline constexpr uint16_t MSG_XFERREADY = 0x0101;
inline constexpr uint16_t MSG_CLOSEDSREQ = 0x0102;
inline constexpr uint16_t MSG_OPENDSM = 0x0301;
inline constexpr uint16_t MSG_CLOSEDSM = 0x0302;
inline constexpr uint16_t MSG_OPENDS = 0x0401;
inline constexpr uint16_t MSG_CLOSEDS = 0x0402;
inline constexpr uint16_t MSG_USERSELECT = 0x0403;
inline constexpr uint16_t MSG_DISABLEDS = 0x0501;
inline constexpr uint16_t MSG_ENABLEDS = 0x0502;
inline constexpr uint16_t MSG_PROCESSEVENT = 0x0601;
inline constexpr uint16_t MSG_ENDXFER = 0x0701;

// Return codes.
inline constexpr uint16_t TWRC_SUCCESS = 0;
inline constexpr uint16_t TWRC_FAILURE = 1;
// Being nonzero does not make a return code a failure: here the call was carried out in part or
// with changed values, and a cancelled or completed transfer has its own code too.
inline constexpr uint16_t TWRC_CHECKSTATUS = 2;
inline constexpr uint16_t TWRC_CANCEL = 3;
// After this code the source has used the window message and the application must not dispatch it;
// after TWRC_NOTDSEVENT the application handles it as usual.
inline constexpr uint16_t TWRC_DSEVENT = 4;
inline constexpr uint16_t TWRC_NOTDSEVENT = 5;
inline constexpr uint16_t TWRC_XFERDONE = 6;
inline constexpr uint16_t TWRC_ENDOFLIST = 7;

// Condition codes (DAT_STATUS).
inline constexpr uint16_t TWCC_SUCCESS = 0;
inline constexpr uint16_t TWCC_BUMMER = 1;
inline constexpr uint16_t TWCC_LOWMEMORY = 2;
inline constexpr uint16_t TWCC_NODS = 3;
// The numbers have gaps (3 is followed by 5, 6 by 9, 14 by 20), so a condition code cannot serve
// as a position in a packed table.
inline constexpr uint16_t TWCC_OPERATIONERROR = 5;
inline constexpr uint16_t TWCC_BADCAP = 6;
inline constexpr uint16_t TWCC_BADPROTOCOL = 9;
inline constexpr uint16_t TWCC_BADVALUE = 10;
inline constexpr uint16_t TWCC_SEQERROR = 11;
inline constexpr uint16_t TWCC_BADDEST = 12;
inline constexpr uint16_t TWCC_CAPUNSUPPORTED = 13;
inline constexpr uint16_t TWCC_CAPBADOPERATION = 14;
inline constexpr uint16_t TWCC_PAPERJAM = 20;

// Containers.
inline constexpr uint16_t TWON_ARRAY = 3;
// The block does not say which container it holds; only ConType in the capability record does,
// which is why ReadContainer takes it as an argument. Read as an enumeration, an array's first
// items would be taken for the two indexes.
inline constexpr uint16_t TWON_ENUMERATION = 4;
inline constexpr uint16_t TWON_ONEVALUE = 5;
inline constexpr uint16_t TWON_RANGE = 6;
inline constexpr uint16_t TWON_DONTCARE16 = 0xFFFF;
// For 32-bit fields only. A 16-bit field holding 0xFFFF widens to 0x0000FFFF and does not equal
// this, so each field must be compared with the constant of its own width.
inline constexpr uint32_t TWON_DONTCARE32 = 0xFFFFFFFF;

// Item types.
inline constexpr uint16_t TWTY_INT8 = 0x0000;
inline constexpr uint16_t TWTY_INT16 = 0x0001;
inline constexpr uint16_t TWTY_INT32 = 0x0002;
inline constexpr uint16_t TWTY_UINT8 = 0x0003;
inline constexpr uint16_t TWTY_UINT16 = 0x0004;
inline constexpr uint16_t TWTY_UINT32 = 0x0005;
inline constexpr uint16_t TWTY_BOOL = 0x0006;
// Items of this type hold the swapped halves that Fix32FromDouble makes. A container keeps those
// raw bits, so they cannot be ordered or added as integers.
inline constexpr uint16_t TWTY_FIX32 = 0x0007;
// From here on an item is longer than 4 bytes: ItemSize knows these types, but ReadContainer
// refuses them.
inline constexpr uint16_t TWTY_FRAME = 0x0008;
inline constexpr uint16_t TWTY_STR32 = 0x0009;
inline constexpr uint16_t TWTY_STR64 = 0x000A;
inline constexpr uint16_t TWTY_STR128 = 0x000B;
inline constexpr uint16_t TWTY_STR255 = 0x000C;

// Capabilities.
inline constexpr uint16_t ICAP_COMPRESSION = 0x0100;
// ICAP_PIXELTYPE, DAT_IMAGEINFO and MSG_XFERREADY are all the uint16_t 0x0101, so the compiler
// does not notice when one is passed in another's place.
inline constexpr uint16_t ICAP_PIXELTYPE = 0x0101;
inline constexpr uint16_t ICAP_UNITS = 0x0102;
inline constexpr uint16_t ICAP_XFERMECH = 0x0103;
inline constexpr uint16_t CAP_CAPTION = 0x1001;
inline constexpr uint16_t CAP_FEEDERENABLED = 0x1002;
inline constexpr uint16_t CAP_FEEDERLOADED = 0x1003;
inline constexpr uint16_t CAP_AUTOFEED = 0x1007;
inline constexpr uint16_t CAP_INDICATORS = 0x100B;
inline constexpr uint16_t CAP_PAPERDETECTABLE = 0x100D;
inline constexpr uint16_t CAP_DUPLEX = 0x1012;
inline constexpr uint16_t CAP_DUPLEXENABLED = 0x1013;
inline constexpr uint16_t ICAP_AUTOBRIGHT = 0x1100;
inline constexpr uint16_t ICAP_BRIGHTNESS = 0x1101;
inline constexpr uint16_t ICAP_CONTRAST = 0x1103;
inline constexpr uint16_t ICAP_FILTER = 0x1106;
inline constexpr uint16_t ICAP_GAMMA = 0x1108;
inline constexpr uint16_t ICAP_HIGHLIGHT = 0x110A;
inline constexpr uint16_t ICAP_ORIENTATION = 0x1110;
inline constexpr uint16_t ICAP_PHYSICALWIDTH = 0x1111;
inline constexpr uint16_t ICAP_PHYSICALHEIGHT = 0x1112;
inline constexpr uint16_t ICAP_SHADOW = 0x1113;
inline constexpr uint16_t ICAP_XRESOLUTION = 0x1118;
inline constexpr uint16_t ICAP_YRESOLUTION = 0x1119;
inline constexpr uint16_t ICAP_PIXELFLAVOR = 0x111F;
inline constexpr uint16_t ICAP_PLANARCHUNKY = 0x1120;
inline constexpr uint16_t ICAP_ROTATION = 0x1121;
inline constexpr uint16_t ICAP_SUPPORTEDSIZES = 0x1122;
inline constexpr uint16_t ICAP_THRESHOLD = 0x1123;
inline constexpr uint16_t ICAP_XSCALING = 0x1124;
inline constexpr uint16_t ICAP_YSCALING = 0x1125;
inline constexpr uint16_t ICAP_BITDEPTH = 0x112B;
inline constexpr uint16_t ICAP_UNDEFINEDIMAGESIZE = 0x112D;
inline constexpr uint16_t ICAP_AUTOMATICBORDERDETECTION = 0x1150;
inline constexpr uint16_t ICAP_AUTOMATICDESKEW = 0x1151;
inline constexpr uint16_t ICAP_AUTOMATICROTATE = 0x1152;

// Capability values.
inline constexpr uint16_t TWPT_BW = 0;
inline constexpr uint16_t TWPT_GRAY = 1;
inline constexpr uint16_t TWPT_RGB = 2;
inline constexpr uint16_t TWUN_INCHES = 0;
inline constexpr uint16_t TWSX_NATIVE = 0;
// Each mechanism goes with its own data argument: 0 with DAT_IMAGENATIVEXFER, 1 with
// DAT_IMAGEFILEXFER, 2 with DAT_IMAGEMEMXFER.
inline constexpr uint16_t TWSX_FILE = 1;
inline constexpr uint16_t TWSX_MEMORY = 2;
inline constexpr uint16_t TWPF_CHOCOLATE = 0;
// Here zero is the lightest value, under TWPF_CHOCOLATE the darkest; taking one for the other
// gives a negative image.
inline constexpr uint16_t TWPF_VANILLA = 1;
inline constexpr uint16_t TWCP_NONE = 0;
inline constexpr uint16_t TWFF_TIFF = 0;
inline constexpr uint16_t TWFF_PICT = 1;
inline constexpr uint16_t TWFF_BMP = 2;
inline constexpr uint16_t TWFF_JFIF = 4;
inline constexpr uint16_t TWFF_PNG = 7;
inline constexpr uint32_t TWMF_APPOWNS = 0x0001;
// The flags are bits to be combined: a buffer that the application owns and passes as a handle has
// 0x0011.
inline constexpr uint32_t TWMF_POINTER = 0x0008;
inline constexpr uint32_t TWMF_HANDLE = 0x0010;

// Identity values.
inline constexpr uint16_t TWLG_USA = 13;
inline constexpr uint16_t TWCY_USA = 1;

// Record sizes. A string field (TW_STR32, TW_STR255) holds its characters and a terminating zero.
inline constexpr size_t kStr32Size = 34;
inline constexpr size_t kStr255Size = 256;
// Id takes 4, the four version fields 8, Info 34, the protocol numbers 4, the groups 4 and the
// three names 3 * 34 = 102, together 156.
inline constexpr size_t kIdentitySize = 156;
inline constexpr size_t kStatusSize = 4;
inline constexpr size_t kUserInterfaceSize = 8;
inline constexpr size_t kPendingXfersSize = 6;
inline constexpr size_t kEventSize = 6;
inline constexpr size_t kCapabilitySize = 8;
// Two resolutions and two dimensions take 16, the sample count 2, the eight sample depths 16 and
// the last four fields 8.
inline constexpr size_t kImageInfoSize = 42;
inline constexpr size_t kImageLayoutSize = 28;
inline constexpr size_t kSetupMemXferSize = 12;
// One 2-byte field and nine of 4 bytes: 2 + 36 = 38. Aligning the latter to 4 would make it 40.
inline constexpr size_t kImageMemXferSize = 38;
inline constexpr size_t kSetupFileXferSize = 260;
inline constexpr size_t kHandleSize = 4;
// Containers: the fixed part, and where the items start (an array's or enumeration's item list is declared with
// one byte, so their fixed parts are padded to 8 and 16 bytes while the items begin at 6 and 14).
inline constexpr size_t kOneValueSize = 6;
// The item type and five 32-bit fields, 2 + 20, whatever the size of the item type.
inline constexpr size_t kRangeSize = 22;
inline constexpr size_t kArrayFixedSize = 8;
inline constexpr size_t kArrayItemsOffset = 6;
inline constexpr size_t kEnumerationFixedSize = 16;
// The item type, the count and two indexes come first: 2 + 3 * 4 = 14. An array has only the
// count, 2 + 4 = 6.
inline constexpr size_t kEnumerationItemsOffset = 14;
// A window message as TW_EVENT's pEvent refers to it: window, message, wParam, lParam, time, point.
inline constexpr size_t kWindowMessageSize = 28;

// The bytes one item of a type takes; 0 for an unknown type.
size_t ItemSize(uint16_t ItemType);

} // namespace qm::twain
