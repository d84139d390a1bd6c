// Local servers: classes served by another process. A server registers its
// class factory as running; a client's CLSCTX_LOCAL_SERVER activation reaches
// it over dispatch remoting, starting the registered program (LocalServer32,
// with -Embedding) when no copy is running.
#pragma once
#include "com/guid.h"
#include "com/hresult.h"
#include "com/unknown.h"

#define REGCLS_SINGLEUSE 0
#define REGCLS_MULTIPLEUSE 1

#define CO_E_SERVER_EXEC_FAILURE LUMATAP_HR(0x80080005)
#define CO_E_SERVER_STOPPING LUMATAP_HR(0x80080008)

// Makes the class creatable by other processes of this user. With
// REGCLS_SINGLEUSE the registration serves one creation and is then
// withdrawn, so the next client starts another copy of the program. Objects
// are served from the calling thread's GLib main context.
HRESULT CoRegisterClassObject(REFCLSID clsid, LPUNKNOWN unknown, DWORD cls_context, DWORD flags,
                              LPDWORD cookie);
// Withdraws the registration. Objects already handed out stay reachable by
// their clients.
HRESULT CoRevokeClassObject(DWORD cookie);

namespace lumatap::com {

// Plugs local-server activation into CoCreateInstance/CoGetClassObject.
// Linking lumatap_localserver already does this; calling it again is harmless.
void install_local_server_activation();

}  // namespace lumatap::com
