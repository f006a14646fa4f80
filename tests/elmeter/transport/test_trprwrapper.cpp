/*
 * Tests how T_TrPrWrapper builds a transport from the chain in T_ConnectParams, and how
 * TrPr_ShiftSecrets moves secret byte ranges into a framed buffer. SetConnectParams takes the
 * first ident off the chain and installs a matching physical transport. If the ident is the same
 * as the current one, the wrapper keeps that instance; otherwise it replaces it. An unsupported
 * ident, or one that names no transport, removes the current transport and reports an error. A
 * local logical layer, T_HeaderLayer, sits over a loopback TCP peer. It shows that the wire log
 * masks secrets after a header shifts them, that byte statistics are counted once, and that the
 * layer is not opened when the channel under it fails.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "tcp_peer.h"
#include "trpr_test_util.h"
#include "transport/zr_trprwrapper.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;
using namespace Korvel::Test;

namespace {

// Every test builds its parameters here, so the TCP and serial transports both get a loopback
// address, a port name and equal connect and read timeouts.
T_ConnectParams WithChain(std::vector<E_TransportProtocolIdent> pChain)
{
    T_ConnectParams params;
    params.TransportChain = std::move(pChain);
    params.IPAddr = "127.0.0.1";
    params.SerialPortName = "/dev/zr-no-such-port";
    params.TimeOutConnect = 2000;
    params.TimeOutRead = 2000;
    return params;
}

} // namespace

// Each case uses a one-element chain. The wrapper must empty the chain, expose a physical
// transport with that ident and report "Ident.<NULL>", where <NULL> ends the chain.
TEST(TransportChain, BuiltFromTheRecordWhichItConsumes)
{
    struct S_Case {
        E_TransportProtocolIdent Ident;
        const wchar_t* ConnectString;
    };
    for (const S_Case& c : {S_Case{C_TrPr_Ident_TCPClient, L"TCPClient.<NULL>"},
                            S_Case{C_TrPr_Ident_SerialPort, L"SerialPort.<NULL>"}}) {
        T_TrPrWrapper holder;
        TError err;
        ASSERT_TRUE(holder.Init(err, {}));
        T_ConnectParams params = WithChain({c.Ident});
        ASSERT_TRUE(holder.SetConnectParams(err, &params)) << err.GetFrStr();
        EXPECT_TRUE(params.TransportChain.empty());
        ASSERT_NE(holder.GetCur(), nullptr);
        EXPECT_EQ(holder.GetCur()->GetIdent(), c.Ident);
        EXPECT_EQ(holder.GetCur()->GetType(), T_TransportProtocolBase::C_TrPr_Type_Phisical);
        // The wrapper keeps the caller's pointer rather than a copy, so params must outlive its
        // use by the holder.
        EXPECT_EQ(holder.GetCurConnectParams(), &params);
        EXPECT_EQ(holder.GetFrStr_ConnectString(), c.ConnectString);
    }
}

// Named but unbuilt transports and the unknown value 77 give C_ERC_NoSupportedMode; 77 has no
// name, so its details read "TrPr# 77". Unknown and Automatic name no transport and give
// C_ERC_CoderFool with empty details.
TEST(TransportChain, TransportsNotBuiltAndUnnamedOnesAreRefused)
{
    struct S_Case {
        int Ident;
        E_ErrorCode Code;
        const wchar_t* Text;
        const wchar_t* Details;
    };
    const S_Case cases[] = {
        {C_TrPr_Ident_IPW, C_ERC_NoSupportedMode, L"Тип транспорта не поддерживается", L"IPW"},
        {C_TrPr_Ident_MOST, C_ERC_NoSupportedMode, L"Тип транспорта не поддерживается", L"MOST"},
        {C_TrPr_Ident_UDPClient, C_ERC_NoSupportedMode, L"Тип транспорта не поддерживается", L"UDPClient"},
        {77, C_ERC_NoSupportedMode, L"Тип транспорта не поддерживается", L"TrPr# 77"},
        {C_TrPr_Ident_Unknown, C_ERC_CoderFool, L"Не указан тип транспорта", L""},
        {C_TrPr_Ident_Automatic, C_ERC_CoderFool, L"Не указан тип транспорта", L""},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Ident);
        T_TrPrWrapper holder;
        TError err;
        T_ConnectParams tcp = WithChain({C_TrPr_Ident_TCPClient});
        // A TCP transport is installed first, so the checks below show that a refused chain
        // removes an existing transport rather than merely not adding one.
        ASSERT_TRUE(holder.SetConnectParams(err, &tcp));
        T_ConnectParams params = WithChain({static_cast<E_TransportProtocolIdent>(c.Ident)});
        EXPECT_FALSE(holder.SetConnectParams(err, &params));
        ASSERT_TRUE(err.IsError());
        EXPECT_EQ(err.GetLastCode(), c.Code);
        EXPECT_EQ(err.GetLastItem()->MesMain, c.Text);
        EXPECT_EQ(err.GetLastItem()->MesDetails, c.Details);
        // The transport that was there is gone; nothing can be opened.
        EXPECT_EQ(holder.GetFrStr_ConnectString(), L"<NULL>");
        TError openErr;
        EXPECT_FALSE(holder.OpenConnect(openErr));
        EXPECT_EQ(openErr.GetLastItem()->MesMain, L"Не установлен текущий обработчик транспортного протокола");
        EXPECT_EQ(openErr.GetLastItem()->MesDetails, L"T_TrPrWrapper::OpenConnect");
    }
}

// The same ident keeps the same instance but switches to the new params pointer. A different ident
// replaces the transport, and an empty chain succeeds and clears both pointers.
TEST(TransportChain, TheSameTransportStaysAnotherReplacesItAnEmptyChainRemovesIt)
{
    T_TrPrWrapper holder;
    TError err;
    T_ConnectParams first = WithChain({C_TrPr_Ident_TCPClient});
    ASSERT_TRUE(holder.SetConnectParams(err, &first));
    const T_TransportProtocolBase* tcp = holder.GetCur();

    T_ConnectParams again = WithChain({C_TrPr_Ident_TCPClient});
    ASSERT_TRUE(holder.SetConnectParams(err, &again));
    EXPECT_EQ(holder.GetCur(), tcp);
    EXPECT_EQ(holder.GetCurConnectParams(), &again);

    T_ConnectParams serial = WithChain({C_TrPr_Ident_SerialPort});
    ASSERT_TRUE(holder.SetConnectParams(err, &serial));
    EXPECT_EQ(holder.GetCur()->GetIdent(), C_TrPr_Ident_SerialPort);

    T_ConnectParams none = WithChain({});
    EXPECT_TRUE(holder.SetConnectParams(err, &none));
    EXPECT_EQ(holder.GetCur(), nullptr);
    EXPECT_EQ(holder.GetCurConnectParams(), nullptr);
    // With no transport, closing succeeds without an error, while clearing the input buffer fails.
    EXPECT_TRUE(holder.CloseConnect(err, true));
    EXPECT_FALSE(err.IsError());
    EXPECT_FALSE(holder.ClearInputBuffer(err));
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Не установлен обработчик транспортного протокола");
}

TEST(SecretRanges, FollowTheBytesIntoAFrame)
{
    struct S_Case {
        const char* Name;
        TSecretRanges Source;
        std::size_t Start, Count, Offset;
        TSecretRanges Expected;
    };
    // The segment [Start, Start+Count) is cut from each range, made relative to Start and moved by
    // Offset. For example, {6, SIZE_MAX} with Start 4 and Count 4 overlaps bytes 6..7; relative to
    // Start that is 2, plus Offset 1 gives {3, 2}. A length of SIZE_MAX therefore runs to the
    // segment end without overflowing.
    const S_Case cases[] = {
        {"header in front", {{2, 6}}, 0, 10, 3, {{5, 6}}},
        {"first segment cuts the range", {{2, 6}}, 0, 4, 8, {{10, 2}}},
        {"second segment holds its rest", {{2, 6}}, 4, 4, 8, {{8, 4}}},
        {"range outside the segment", {{0, 2}}, 4, 4, 8, {}},
        {"length running to the end", {{6, SIZE_MAX}}, 4, 4, 1, {{3, 2}}},
        {"two ranges", {{0, 1}, {9, 1}}, 0, 10, 2, {{2, 1}, {11, 1}}},
    };
    for (const S_Case& c : cases) {
        const TSecretRanges got = TrPr_ShiftSecrets(c.Source, c.Start, c.Count, c.Offset);
        ASSERT_EQ(got.size(), c.Expected.size()) << c.Name;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].Offset, c.Expected[i].Offset) << c.Name;
            EXPECT_EQ(got[i].Length, c.Expected[i].Length) << c.Name;
        }
    }
}

namespace {

// A logical layer that puts a three-byte header in front of what it sends, as a framing layer does.
class T_HeaderLayer : public T_TransportProtocolBase {
public:
    // Counts calls that reach this layer's own open, so a test can tell whether the layer was
    // opened.
    int Opens = 0;
    // The ident is HDLC, so a chain starting with HDLC belongs to this layer, and the next link is
    // built from the rest of the chain.
    T_HeaderLayer() : T_TransportProtocolBase(C_TrPr_Type_Logical, C_TrPr_Ident_HDLC) {}

private:
    bool VM_Init(TError&) override { return true; }
    bool VM_SetConnectParams(TError&, T_ConnectParams*) override { return true; }
    bool VM_OpenConnect(TError&) override
    {
        ++Opens;
        return true;
    }
    bool VM_SendBytes(TError& pErr, TSmartBuffer& pSource, const TSecretRanges& pSecrets) override
    {
        TSmartBuffer frame;
        frame.Put_StrAnsi("HDR");
        frame.Put_Buffer(pSource);
        // The three header bytes push every secret forward by 3 across the whole source; for
        // example {2,6} becomes {5,6} in the 12-byte frame.
        return NextProtoWrapper().SendBytes(pErr, frame, TrPr_ShiftSecrets(pSecrets, 0, pSource.size(), 3));
    }
    bool VM_ReceiveBytes(TError& pErr, TSmartBuffer& pTarget, unsigned pCount, unsigned*) override
    {
        return NextProtoWrapper().ReceiveBytes(pErr, pTarget, pCount);
    }
    bool VM_CloseConnect(TError&, bool) override { return true; }
    bool VM_ClearInputBuffer(TError& pErr) override { return NextProtoWrapper().ClearInputBuffer(pErr); }
};

} // namespace

// A password marked by the caller stays masked in the wire log of the layer below, which sees it behind a
// header; the bytes are counted once in the common statistics.
TEST(TransportChain, WireLogMasksSecretsMovedByAHeader)
{
    TByteVector received;
    // The peer needs exactly 12 bytes, 3 of header and 9 of payload, before it answers with 2
    // bytes and waits for the close.
    auto peer = T_TcpPeer::Serving([&received](T_FdChannel& pChannel) {
        if (pChannel.ReadExactly(received, 12) && pChannel.WriteAll({0x61, 0x03}))
            pChannel.DrainUntilClosed();
    });
    T_FileLog log;
    ASSERT_TRUE(log.Ready());
    T_CancelSwitch stat;
    T_HeaderLayer layer;
    T_ConnectParams params = WithChain({C_TrPr_Ident_HDLC, C_TrPr_Ident_TCPClient});
    params.IPPort = peer->Port();
    TError err;
    // The log and the statistics are passed to Init, so both this layer and the TCP link below
    // report to them.
    ASSERT_TRUE(layer.Init(err, {&log.Master, &stat.Stat}));
    ASSERT_TRUE(layer.SetConnectParams(err, &params)) << err.GetFrStr();
    EXPECT_EQ(layer.GetFrStr_ConnectString(), L"HDLC.TCPClient.<NULL>");
    ASSERT_TRUE(layer.OpenConnect(err)) << err.GetFrStr();

    TSmartBuffer aarq;
    aarq.Put_Buffer(TByteVector{0x60, 0x36, 'S', 'e', 'c', 'r', 'e', 't', 0x61}, false);
    // The range {2,6} marks the six letters after the two leading bytes.
    ASSERT_TRUE(layer.SendBytes(err, aarq, {{2, 6}})) << err.GetFrStr();
    TSmartBuffer answer;
    ASSERT_TRUE(layer.ReceiveBytes(err, answer, 2)) << err.GetFrStr();
    layer.FlushBinLog();

    const std::wstring text = log.Text();
    // If the first password bytes appear as hex anywhere in the log, masking failed at some layer.
    EXPECT_EQ(text.find(L"53 65 63"), std::wstring::npos) << "the password reached the log";
    const std::wstring peerText = L"127.0.0.1: " + std::to_wstring(peer->Port());
    // The TCP link logs the frame with the header first, and the six password bytes are replaced
    // by 2A.
    EXPECT_NE(text.find(L"Тест.HDLC.TPW: {12 Byte(s)}: Отправлено в " + peerText + L"\r\n48 44 52 60 36 2A 2A 2A 2A 2A 2A 61"),
              std::wstring::npos);
    EXPECT_NE(text.find(L"Тест.HDLC.TPW: {2 Byte(s)}: Принято от " + peerText + L"\r\n61 03"), std::wstring::npos);
    // Masking applies only to the log; the peer must still receive the password in clear.
    EXPECT_EQ(received, (TByteVector{'H', 'D', 'R', 0x60, 0x36, 'S', 'e', 'c', 'r', 'e', 't', 0x61}));

    std::vector<T_MeterExchangeStatistic::T_StatElement> items;
    T_MeterExchangeStatistic::T_StatElementCommon common;
    ASSERT_TRUE(stat.Stat.GetCurStat(items, common));
    // The common totals count wire bytes once: 12 sent, not 12 plus the layer's 9.
    EXPECT_EQ(common.BytesSendTotal, 12u);
    EXPECT_EQ(common.BytesReceiveTotal, 2u);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].ProtocolID, C_TrPr_Ident_TCPClient);
    // The second item's 9 bytes are the payload before the header was added.
    EXPECT_EQ(items[1].BytesSendTotal, 9u);
}

TEST(TransportChain, ALayerIsNotOpenedOverAChannelThatFailedToOpen)
{
    // The peer refuses the connection, so the TCP link's open fails.
    auto peer = T_TcpPeer::Refusing();
    T_HeaderLayer layer;
    T_ConnectParams params = WithChain({C_TrPr_Ident_HDLC, C_TrPr_Ident_TCPClient});
    params.IPPort = peer->Port();
    TError err;
    ASSERT_TRUE(layer.Init(err, {}));
    ASSERT_TRUE(layer.SetConnectParams(err, &params));
    EXPECT_FALSE(layer.OpenConnect(err));
    // The layer's own open is never reached and it stays disconnected, while the error from the
    // channel below keeps the code C_ERC_CommonOpen.
    EXPECT_EQ(layer.Opens, 0);
    EXPECT_FALSE(layer.Connected);
    EXPECT_EQ(err.GetLastCode(), C_ERC_CommonOpen);
}
