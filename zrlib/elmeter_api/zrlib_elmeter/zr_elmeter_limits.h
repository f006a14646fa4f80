#pragma once

// Limits and defaults of the meter library, in one place.

#include <cstddef>
#include <cstdint>

namespace Korvel::Elmeter {

// Connection defaults; time-outs in milliseconds.
constexpr uint32_t C_Default_TimeOutRead = 3000;
constexpr uint32_t C_Default_TimeOutConnect = 10000;
constexpr uint32_t C_Default_TimeOutWaitZRS = 600000;
constexpr uint32_t C_Default_SerialPortRate = 9600;
constexpr uint16_t C_Default_HDLC_MaxInfoSize = 2030;
constexpr uint8_t C_Default_HDLC_AttemptsCount = 1;
constexpr uint32_t C_Default_DLMS_HiAddress = 1;

// DLMS client addresses of the client roles; a communication module n answers the client 80 + n.
constexpr uint32_t C_DLMSClientAddr_Public = 16;
constexpr uint32_t C_DLMSClientAddr_Reader = 32;
constexpr uint32_t C_DLMSClientAddr_Configurator = 48;
constexpr uint32_t C_DLMSClientAddr_Initiative = 64;
constexpr uint32_t C_DLMSClientAddr_CMBase = 80;
constexpr uint32_t C_DLMSClientAddr_Unknown = 0xFFFFFFFF;

// Communication-module numbers of a script: -1 the meter, 0..15 a module behind the meter,
// 100..110 a modem reached directly (100 MOST, 101 AT commands).
constexpr int C_CMNumber_Meter = -1;
constexpr int C_CMNumber_ModuleLast = 15;
constexpr int C_CMNumber_ModemFirst = 100;
constexpr int C_CMNumber_ModemLast = 110;

// Transports. A wait in an I/O service wakes at least this often to ask for cancel.
constexpr unsigned C_TrPr_CancelPollMs = 5;
// How long a cancelled asynchronous operation may take to hand back its buffer.
constexpr unsigned C_TrPr_CancelDrainMs = 1000;
// A progress call-back slower than this leaves a watchdog line in the log.
constexpr unsigned C_TrPr_CallBackWatchdogMs = 1000;
// Bytes one read of a serial port or a TCP socket takes at most.
constexpr unsigned C_TrPr_SerialReadChunk = 1024;
constexpr unsigned C_TrPr_TcpReadChunk = 4096;
constexpr uint32_t C_TrPr_MaxIPPort = 65535;

// The largest file taken as a firmware image, in bytes. Images are a few MiB; anything much larger is not
// an image, and the whole file is held in memory and copied with the script.
constexpr uint32_t C_FWImage_MaxFileSize = 16u * 1024u * 1024u;

// DLMS APDUs: the client proposes this max receive PDU size in every InitiateRequest, so no APDU a
// meter may send is longer; every length or count declared in a received APDU is checked against it
// before anything is allocated or more bytes are asked for.
constexpr uint32_t C_DLMS_MaxApduSize = 65535;

// Reference data. Its files are outside input: a text reference file or a ZRS file (scaler cache,
// support set) larger than these is refused whole before it is read.
constexpr uint64_t C_SPS_RefFileMaxSize = 16ull * 1024 * 1024;
constexpr uint64_t C_SPS_ZRSFileMaxSize = 16ull * 1024 * 1024;
// Characters of a scaler-cache file name made from a model sign, without the extension.
constexpr std::size_t C_SPS_ImcNameMaxChars = 64;
// Start-information slots of the communication modules of a meter: numbers 0 to 14.
constexpr unsigned C_SPS_CMSlots = 15;

// AT-command modules. Time-outs of a connection, milliseconds.
constexpr uint32_t C_GSM_AT_DefTimeOutMs = 10000;
// One answer of the module, up to its OK or ERROR; a longer one is refused rather than collected.
constexpr unsigned C_GSM_AT_MaxAnswerBytes = 4096;
// Characters of a sent or received text that one log line shows.
constexpr unsigned C_GSM_AT_MaxLogChars = 1024;
// The largest firmware file the module takes by YMODEM.
constexpr uint32_t C_GSM_AT_MaxFirmwareBytes = 300000;
// Pauses after the end of a firmware upload: before the close, and before the reopen.
constexpr unsigned C_GSM_AT_PauseAfterEOTMs = 2000;
constexpr unsigned C_GSM_AT_PauseBeforeReopenMs = 1000;

// HDLC. What the standard gives a negotiation parameter that the UA leaves out (a UA without parameters
// leaves out all four): information fields of 128 bytes and windows of one frame.
constexpr uint16_t C_HDLC_DefaultInfoSize = 128;
constexpr uint32_t C_HDLC_DefaultWindow = 1;
// The largest information field a type-3 frame (11-bit length) carries with four-byte addresses both ways.
constexpr uint16_t C_HDLC_MaxInfoSize = 2032;
// Sequence numbers count modulo 8.
constexpr uint32_t C_HDLC_MaxCounter = 7;
// Transmissions of one I-frame while the station answers RNR; the RNR to the last of them fails the send.
constexpr unsigned C_HDLC_MaxIFrameTransmissions = 4;
// The pause before the second transmission of a frame the station answered RNR; it doubles each time.
constexpr unsigned C_HDLC_RnrFirstPauseMs = 100;
// Polls with RR after an answer that came broken (bad HCS or FCS) before the link counts as lost.
constexpr unsigned C_HDLC_MaxRecoveryPolls = 3;
// Answers without information after which polling with RR stops.
constexpr unsigned C_HDLC_MaxEmptyPolls = 2;
// Collection passes that bring no bytes after which the collection of a segmented answer stops.
constexpr unsigned C_HDLC_MaxIdlePasses = 3;
// The LLC header in front of every APDU.
constexpr uint32_t C_HDLC_LLCSize = 3;
// The most bytes one answer may collect: the largest APDU the client accepts, behind its LLC header.
constexpr uint32_t C_HDLC_MaxAnswerSize = C_DLMS_MaxApduSize + C_HDLC_LLCSize;

// The meter protocol. Empty blocks that are not the last, in a row, a block answer may hold; one more fails it.
constexpr unsigned C_DLMS_MaxEmptyBlocksInRow = 3;
// An answer in blocks (Get or Action) is collected up to this many bytes; a longer one
// is refused rather than held in memory.
constexpr uint32_t C_DLMS_MaxCollectedBlocksSize = 16u * 1024u * 1024u;
// Bytes of the client challenge (CtoS) of high-level authentication.
constexpr unsigned C_DLMS_HLSChallengeSize = 16;
// Bytes of a DLMS system title (the AP title of HLS GMAC).
constexpr unsigned C_DLMS_SystemTitleSize = 8;
// Bytes of a received answer shown when it does not parse, and of collected blocks shown in one log line.
constexpr unsigned C_MetPr_ParseDumpBytes = 2048;
constexpr unsigned C_MetPr_BlocksDumpBytes = 10000;
// A pause of the meter protocol between exchanges (the relay's re-read, the firmware's waits) asks for cancel
// at least this often, in milliseconds.
constexpr unsigned C_MetPr_PauseSliceMs = 50;

// Relay server. One message from the server: it carries meter frames of a few KiB at most, and its decoded
// tree costs far more memory than its bytes; a larger one is refused and the connection closed.
constexpr unsigned C_TrPr_ZRS_MaxMessageBytes = 64u * 1024u;

// Radio adapter. Its answer to the wake-up request ends in CR LF within this many bytes, or it is refused
// and the port closed.
constexpr unsigned C_TrPr_RF_MaxAnswerLine = 256;
// After the adapter's last answer the radio channel stays awake this long (ms): a silent adapter is then
// no reason to fail the open.
constexpr uint32_t C_Default_RF_TimeCooling = 180000;

// The meter engine: an application call-back that has not returned within the watchdog's time leaves an error
// line in the engine's log.
constexpr unsigned C_Engine_CallBackWatchdogMs = 1000;

// MOST modems. Time-outs of a connection, milliseconds.
constexpr uint32_t C_MOST_DefTimeOutMs = 10000;
// Received bytes not yet taken as PDUs. A PDU is at most 255 bytes: input that has not framed within this
// many never will, and is refused rather than waited on.
constexpr unsigned C_MOST_MaxInputBytes = 4096;
// Characters of the modem's firmware name that are shown.
constexpr unsigned C_MOST_MaxFWNameChars = 100;

// The firmware upgrade's waits (defaults of the handler's settings, in milliseconds): the pause between two
// looks at a running verification and after a re-open that failed, the pause before each look at a running
// activation (the meter restarts meanwhile), and how long a meter may stay at "not initiated" after the
// verification was started before it counts as not having started it.
constexpr unsigned C_FWUpgrade_VerifyPollMs = 250;
constexpr unsigned C_FWUpgrade_ActivatePollMs = 1500;
constexpr unsigned C_FWUpgrade_VerifyStartMs = 5000;

} // namespace Korvel::Elmeter
