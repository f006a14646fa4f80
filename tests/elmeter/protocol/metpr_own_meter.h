#pragma once

// The rig's program side against a test meter of the test's own class (one that hangs on a request, one with an
// image transfer ...): the meter gets the identification and the four clients the rig's own meter has, and the
// line serves it in place of the rig's meter. The meter must outlive the rig (declare it first).

#include <memory>
#include <string>

#include "metpr_test_util.h"
#include "test_hdlc.h"

namespace metpr_test {

inline void StartOwnMeter(T_MeterRig& pRig, T_DlmsTestMeter& pMeter, E_Line pLine,
                          const T_DlmsTestMeter::S_DlmsBehaviour& pDlms = {})
{
    TestMeter_AddIdentity(pMeter);
    pMeter.AddClient(C_Public, E_DlmsAuth::None);
    pMeter.AddClient(C_Reader, E_DlmsAuth::LLS, Utf8(C_LlsPassword));
    pMeter.AddClient(C_Configurator, E_DlmsAuth::HLS_AES, Utf8(C_HlsAesKey));
    pMeter.AddClient(C_Initiative, E_DlmsAuth::HLS_GMAC, Hex(C_GmacAuthKeyHex), Hex(C_GmacBlockKeyHex));
    pMeter.SetDlmsBehaviour(pDlms);
    pMeter.SetBehaviour(T_HdlcTestMeter::S_Behaviour{});
    if (pLine == E_Line::Pty) {
        pRig.Pty = std::make_unique<T_PtyPair>();
        pRig.PtyPeer = pRig.Pty->RunPeer([&pMeter](T_FdChannel& pChannel) { pMeter.Serve(pChannel); });
        pRig.Params.ConnectType = C_ConnectType_IRH;
        pRig.Params.SerialPortName = pRig.Pty->SlaveName();
    } else {
        pRig.Tcp = T_TcpPeer::Serving([&pMeter](T_FdChannel& pChannel) { pMeter.Serve(pChannel); });
        pRig.Params.ConnectType = C_ConnectType_TCP;
        pRig.Params.IPAddr = "127.0.0.1";
        pRig.Params.IPPort = pRig.Tcp->Port();
    }
    pRig.StartProgram();
}

// The test meter that hangs on one request (named as in its exchange record): the link acknowledges it, then
// the meter keeps silent to every poll for its answer, so the client's read times out. The next request or
// link command finds it awake again.
class T_HangingMeter : public T_DlmsTestMeter {
public:
    std::string HangOn;

protected:
    bool VM_OnApdu(const TByteVector& pRequest, TByteVector& pAnswer) override
    {
        if (VM_DescribeApdu(pRequest) != HangOn)
            return T_DlmsTestMeter::VM_OnApdu(pRequest, pAnswer);
        pvHung = true;
        return false;
    }

    std::size_t VM_OnInbox(const TByteVector& pInbox, T_FdChannel& pChannel) override
    {
        S_HdlcFrame frame;
        std::size_t used = 0;
        const bool supervisory = TestHdlc_Read(pInbox, frame, used) == E_HdlcRead::Frame && (frame.Control & 3) == 1;
        if (pvHung && supervisory)
            return used;
        pvHung = false;
        return T_DlmsTestMeter::VM_OnInbox(pInbox, pChannel);
    }

private:
    // The serving thread's only.
    bool pvHung = false;
};

} // namespace metpr_test
