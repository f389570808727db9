#include "project/PortSections.h"

#include "ports/ComPort.h"
#include "ports/PortList.h"
#include "ports/UdpPort.h"
#include "project/FileLoad.h"

void RegisterPortSections(TFileLoad& fileLoad, TPortList& ports) {
    TFLSet& com = fileLoad.AddSet("SGCOMPORT", [&ports] { return ports.AddComPort(); });
    // A device path may be as long as any file name.
    com.Add<TFLEString>("port", &TComPort::GetPortName, &TComPort::SetPortName, kMaxPathLength)
        .Add<TFLEInteger>("baudrate", &TComPort::GetBaudRate, &TComPort::SetBaudRate)
        .Add<TFLEInteger>("databit", &TComPort::GetDataBits, &TComPort::SetDataBits)
        .Add<TFLEString>("parity", &TComPort::GetParity, &TComPort::SetParity)
        .Add<TFLEInteger>("stopbit", &TComPort::GetStopBits, &TComPort::SetStopBits);
    ports.SetFileSet(kPortCom, &com);

    TFLSet& recv = fileLoad.AddSet("SGUDPRECV", [&ports] { return ports.AddUDPRecv(); });
    recv.Add<TFLEString>("ip", &TUDPRecv::GetIP, &TUDPRecv::SetIP)
        .Add<TFLEString>("port", &TUDPRecv::GetPort, &TUDPRecv::SetPort);
    ports.SetFileSet(kPortUdpRecv, &recv);

    TFLSet& send = fileLoad.AddSet("SGUDPSEND", [&ports] { return ports.AddUDPSend(); });
    send.Add<TFLEString>("ip", &TUDPSend::GetIP, &TUDPSend::SetIP)
        .Add<TFLEString>("port", &TUDPSend::GetPort, &TUDPSend::SetPort);
    ports.SetFileSet(kPortUdpSend, &send);
}
