/*
 * Connects to an MQTT broker through libmosquitto, which is loaded with dlopen, and runs the
 * client's network loop on the port's thread. TMqttPort checks the topics, resolves the address
 * and fills the settings of a new TMqttThread. That thread's Open starts an asynchronous connect
 * and pumps until the broker accepts it and, when there is a topic, accepts the subscription;
 * Receive then pumps until a stop or an error. The client's callbacks run from within pump, and
 * texts to send wait in a locked queue that pump publishes.
 */
#include "ports/MqttPort.h"

#include "core/SystemError.h"
#include "core/UiText.h"
#include "ports/PortAddress.h"

#include <dlfcn.h>
#include <mosquitto.h>
#include <netdb.h>
#include <poll.h>

#include <cerrno>
#include <chrono>

namespace {

// The functions of libmosquitto this port calls. The library is opened the first time an MQTT
// port connects rather than at program start: with OpenSSL behind it, loading it costs a
// noticeable part of the start-up, which a project without MQTT ports need not pay.
struct TMosquitto {
    decltype(&mosquitto_lib_init) LibInit = nullptr;
    decltype(&mosquitto_new) New = nullptr;
    decltype(&mosquitto_destroy) Destroy = nullptr;
    decltype(&mosquitto_connect_callback_set) ConnectCallbackSet = nullptr;
    decltype(&mosquitto_subscribe_callback_set) SubscribeCallbackSet = nullptr;
    decltype(&mosquitto_message_callback_set) MessageCallbackSet = nullptr;
    decltype(&mosquitto_username_pw_set) UsernamePwSet = nullptr;
    decltype(&mosquitto_tls_set) TlsSet = nullptr;
    decltype(&mosquitto_connect_async) ConnectAsync = nullptr;
    decltype(&mosquitto_socket) Socket = nullptr;
    decltype(&mosquitto_want_write) WantWrite = nullptr;
    decltype(&mosquitto_loop_read) LoopRead = nullptr;
    decltype(&mosquitto_loop_write) LoopWrite = nullptr;
    decltype(&mosquitto_loop_misc) LoopMisc = nullptr;
    decltype(&mosquitto_publish) Publish = nullptr;
    decltype(&mosquitto_subscribe) Subscribe = nullptr;
    decltype(&mosquitto_sub_topic_check) SubTopicCheck = nullptr;
    decltype(&mosquitto_pub_topic_check) PubTopicCheck = nullptr;
    // Empty once every function is found; else why the library cannot be used.
    std::string Error;
};

constexpr const char* kLibraryName = "libmosquitto.so.1";

// Only the first missing name is kept, so the error names one function even when several are
// absent.
template <class Function> void bind(void* handle, const char* name, Function& function, std::string& error) {
    function = reinterpret_cast<Function>(::dlsym(handle, name));
    if (!function && error.empty())
        error = name;
}

TMosquitto openLibrary() {
    TMosquitto library;
    // RTLD_NOW resolves all symbols at once, so a broken library fails here rather than at a first
    // call. RTLD_LOCAL keeps its symbols out of the global namespace.
    void* handle = ::dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = ::dlerror();
        library.Error = reason ? reason : kLibraryName;
        return library;
    }
    std::string missing;
    bind(handle, "mosquitto_lib_init", library.LibInit, missing);
    bind(handle, "mosquitto_new", library.New, missing);
    bind(handle, "mosquitto_destroy", library.Destroy, missing);
    bind(handle, "mosquitto_connect_callback_set", library.ConnectCallbackSet, missing);
    bind(handle, "mosquitto_subscribe_callback_set", library.SubscribeCallbackSet, missing);
    bind(handle, "mosquitto_message_callback_set", library.MessageCallbackSet, missing);
    bind(handle, "mosquitto_username_pw_set", library.UsernamePwSet, missing);
    bind(handle, "mosquitto_tls_set", library.TlsSet, missing);
    bind(handle, "mosquitto_connect_async", library.ConnectAsync, missing);
    bind(handle, "mosquitto_socket", library.Socket, missing);
    bind(handle, "mosquitto_want_write", library.WantWrite, missing);
    bind(handle, "mosquitto_loop_read", library.LoopRead, missing);
    bind(handle, "mosquitto_loop_write", library.LoopWrite, missing);
    bind(handle, "mosquitto_loop_misc", library.LoopMisc, missing);
    bind(handle, "mosquitto_publish", library.Publish, missing);
    bind(handle, "mosquitto_subscribe", library.Subscribe, missing);
    bind(handle, "mosquitto_sub_topic_check", library.SubTopicCheck, missing);
    bind(handle, "mosquitto_pub_topic_check", library.PubTopicCheck, missing);
    if (!missing.empty()) {
        library.Error = std::string(kLibraryName) + ": " + missing;
        return library;
    }
    // The library keeps process-wide state (its TLS setup); made once, kept to the end, as is
    // the library itself.
    library.LibInit();
    return library;
}

// The library, opened the first time it is asked for. Its functions are there once
// `libraryUsable` said so, which every connection asks before it is made.
const TMosquitto& library() {
    // A function-local static is initialised once even when several threads ask; a failed open is
    // remembered as well and is not tried again.
    static const TMosquitto opened = openLibrary();
    return opened;
}

// Whether the library could be opened; the reason in `error` when not.
bool libraryUsable(std::string& error) {
    if (library().Error.empty())
        return true;
    error =
        UiText(SG_TEXT("Signalo", "Die MQTT-Bibliothek kann nicht geladen werden (%1)"), {library().Error});
    return false;
}

// Why the broker refused the connection (MQTT 3.1.1 answer codes), in German.
std::string refusalText(int code) {
    // Codes 1 to 5 get their own text; any other code, such as 6, shows its number in the general
    // text.
    switch (code) {
    case 1:
        return UiText(SG_TEXT("Signalo", "Der Broker unterstützt die Protokollversion nicht"));
    case 2:
        return UiText(SG_TEXT("Signalo", "Der Broker lehnt die Client-ID ab"));
    case 3:
        return UiText(SG_TEXT("Signalo", "Der Broker ist nicht verfügbar"));
    case 4:
        return UiText(SG_TEXT("Signalo", "Benutzername oder Passwort falsch"));
    case 5:
        return UiText(SG_TEXT("Signalo", "Nicht berechtigt"));
    default:
        return UiText(SG_TEXT("Signalo", "Der Broker lehnt die Verbindung ab (%1)"), {std::to_string(code)});
    }
}

// Why the client failed, in German.
std::string clientErrorText(int code, int systemError) {
    switch (code) {
    // Takes the errno captured right after the call; callers reset errno to 0 beforehand so that
    // an older value is not reported.
    case MOSQ_ERR_ERRNO:
        return SystemErrorText(systemError);
    case MOSQ_ERR_CONN_LOST:
    case MOSQ_ERR_NO_CONN:
        return UiText(SG_TEXT("Signalo", "Der Broker hat die Verbindung beendet"));
    case MOSQ_ERR_KEEPALIVE:
        return UiText(SG_TEXT("Signalo", "Der Broker antwortet nicht mehr"));
    case MOSQ_ERR_TLS:
        return UiText(SG_TEXT("Signalo", "TLS-Verbindung fehlgeschlagen"));
    case MOSQ_ERR_NOMEM:
        return SystemErrorText(ENOMEM);
    default:
        return UiText(SG_TEXT("Signalo", "MQTT-Fehler %1"), {std::to_string(code)});
    }
}

// The address as a number, so that the library asks no name server again.
std::string numericHost(const TSocketAddress& address) {
    // NI_NUMERICHOST makes getnameinfo write the address digits without a name lookup; any failure
    // gives an empty text.
    char text[NI_MAXHOST] = {};
    if (::getnameinfo(address.Address(), address.Length, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0)
        return {};
    return text;
}

} // namespace

TMqttThread::TMqttThread(TMqttSettings settings) : FSettings(std::move(settings)) {}

TMqttThread::~TMqttThread() {
    // The thread is joined before the client is destroyed, so neither pump nor a callback touches
    // a destroyed client.
    StopAndJoin();
    if (FClient)
        library().Destroy(FClient);
}

bool TMqttThread::Write(std::string_view text) {
    if (StopRequested())
        return false;
    {
        std::lock_guard lock(FQueueLock);
        // The bound counts texts, not bytes; beyond kMaxQueued a text is refused with false.
        if (FQueue.size() >= kMaxQueued)
            return false;
        FQueue.emplace_back(text);
    }
    FWake.Signal();
    return true;
}

std::string TMqttThread::name() const {
    return "MQTT " + EndpointText(FSettings.Host, std::to_string(FSettings.Port));
}

std::string TMqttThread::Open() {
    const std::string prefix = name() + ": ";
    // An empty client id passes null, which the library allows with a clean session (true here) by
    // generating an id. `this` is the user data that the static callbacks cast back.
    FClient = library().New(FSettings.ClientId.empty() ? nullptr : FSettings.ClientId.c_str(), true, this);
    if (!FClient)
        return prefix + SystemErrorText(errno);
    // The callbacks are called from within pump on this thread and store the answers that the loop
    // below waits for.
    library().ConnectCallbackSet(FClient, &TMqttThread::onConnect);
    library().SubscribeCallbackSet(FClient, &TMqttThread::onSubscribe);
    library().MessageCallbackSet(FClient, &TMqttThread::onMessage);
    if (!FSettings.User.empty())
        library().UsernamePwSet(FClient, FSettings.User.c_str(),
                                FSettings.Password.empty() ? nullptr : FSettings.Password.c_str());
    if (FSettings.UseTls) {
        const char* caFile = FSettings.CaFile.empty() ? nullptr : FSettings.CaFile.c_str();
        // Without a CA file the system's certificates vouch for the broker.
        const char* caPath = caFile ? nullptr : "/etc/ssl/certs";
        // The trailing nulls are the certificate file, key file and password callback for client
        // authentication, which this port does not set.
        if (const int code = library().TlsSet(FClient, caFile, caPath, nullptr, nullptr, nullptr);
            code != MOSQ_ERR_SUCCESS)
            return prefix + UiText(SG_TEXT("Signalo", "CA-Datei \"%1\" kann nicht verwendet werden"),
                                   {FSettings.CaFile});
    }
    // The connect itself does not wait: the loop below finishes it and can be stopped.
    errno = 0;
    int code =
        library().ConnectAsync(FClient, FSettings.ConnectHost.c_str(), FSettings.Port, kKeepAliveSeconds);
    if (code != MOSQ_ERR_SUCCESS)
        return prefix + clientErrorText(code, errno);
    // A single deadline for the whole wait, so kConnectTimeoutMs bounds the handshake however many
    // pumps it takes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectTimeoutMs);
    const bool subscribing = !FSettings.Topic.empty();
    // Waiting lasts while the connect answer is not 0 and, with a topic, while FSubscribeCode is
    // below 0. A positive value of either is a refusal and is returned below.
    while (FConnectCode != 0 || (subscribing && FSubscribeCode < 0)) {
        if (StopRequested())
            return prefix + SystemErrorText(ECANCELED);
        if (FConnectCode > 0)
            return prefix + refusalText(FConnectCode);
        if (FSubscribeCode > 0)
            return prefix + UiText(SG_TEXT("Signalo", "Der Broker lehnt das Abonnement von \"%1\" ab"),
                                   {FSettings.Topic});
        // Rounded up, so 0.3 ms left gives poll 1 ms instead of 0, which would end the next round
        // as a timeout.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return prefix + SystemErrorText(ETIMEDOUT);
        errno = 0;
        code = pump(static_cast<int>(left));
        // A refusing broker closes the connection after its answer: the answer says why.
        if (code != MOSQ_ERR_SUCCESS)
            return prefix + (FConnectCode > 0 ? refusalText(FConnectCode) : clientErrorText(code, errno));
    }
    return {};
}

void TMqttThread::Receive() {
    // The reason follows the template's end.
    const std::string lost = UiText(SG_TEXT("Signalo", "Verbindung zu %1 verloren: %2"),
                                    {EndpointText(FSettings.Host, std::to_string(FSettings.Port)), ""});
    // Pumping with kHousekeepingMs makes LoopMisc, which sends the keep-alive pings, run regularly
    // even on an idle connection.
    while (!StopRequested()) {
        errno = 0;
        const int code = pump(kHousekeepingMs);
        // Any failed pump counts as a lost connection: the port is marked lost and the thread
        // ends.
        if (code != MOSQ_ERR_SUCCESS) {
            Lose(lost + clientErrorText(code, errno));
            return;
        }
    }
}

int TMqttThread::pump(int timeoutMs) {
    // Queued texts are handed to the client first, so WantWrite below already sees them and the
    // poll also waits for the socket to take them.
    publishQueued();
    const int handle = library().Socket(FClient);
    if (handle < 0)
        return MOSQ_ERR_NO_CONN;
    const short wantWrite = library().WantWrite(FClient) ? POLLOUT : 0;
    // Waits on the socket and the wake handle together, so a queued text or a stop request ends
    // the poll at once.
    pollfd waits[2] = {{handle, static_cast<short>(POLLIN | wantWrite), 0}, {FWake.Handle(), POLLIN, 0}};
    const int ready = ::poll(waits, 2, timeoutMs);
    // EINTR counts as an empty wait: ready stays negative, the branches below are skipped, and the
    // write and misc work still runs.
    if (ready < 0 && errno != EINTR)
        return MOSQ_ERR_ERRNO;
    if (ready > 0 && waits[1].revents != 0)
        FWake.Drain();
    // Without TLS one read is done per readable socket; with TLS reads repeat, at most 64 times,
    // until errno reports EAGAIN or EWOULDBLOCK.
    if (ready > 0 && (waits[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        // A whole TLS record may hold several messages the socket no longer shows as readable,
        // so reading goes on while the client finds more.
        for (int round = 0; round < 64; ++round) {
            errno = 0;
            const int code = library().LoopRead(FClient, 1);
            if (code != MOSQ_ERR_SUCCESS)
                return code;
            if (!FSettings.UseTls || errno == EAGAIN || errno == EWOULDBLOCK)
                break;
        }
    }
    publishQueued();
    if (library().WantWrite(FClient))
        if (const int code = library().LoopWrite(FClient, 1); code != MOSQ_ERR_SUCCESS)
            return code;
    // LoopMisc does the keep-alive and timeout checks, and its code becomes the pump's result once
    // reads and writes succeeded.
    return library().LoopMisc(FClient);
}

void TMqttThread::publishQueued() {
    std::deque<std::string> texts;
    {
        std::lock_guard lock(FQueueLock);
        if (FQueue.empty())
            return;
        // Swapping the whole queue out under the lock lets publishing run without it, so Write
        // never waits on the network.
        texts.swap(FQueue);
    }
    // Without a send topic the texts taken are discarded.
    if (FSettings.PublishTopic.empty())
        return;
    // Each text is published with QoS 0 and not retained; no message id is asked for.
    for (const std::string& text : texts)
        library().Publish(FClient, nullptr, FSettings.PublishTopic.c_str(), static_cast<int>(text.size()),
                          text.data(), 0, false);
}

void TMqttThread::WakeUp() {
    // The signal ends a poll in pump; the base class then ends its own condition waits.
    FWake.Signal();
    TConnectingThread::WakeUp();
}

void TMqttThread::onConnect(mosquitto* client, void* self, int code) {
    auto& thread = *static_cast<TMqttThread*>(self);
    // 0 means the broker accepted the connection, and any other value is its refusal code; either
    // ends the loop in Open.
    thread.FConnectCode = code;
    // The subscription is requested only after the broker accepts the connect, with QoS 0, and its
    // answer arrives in onSubscribe.
    if (code == 0 && !thread.FSettings.Topic.empty())
        library().Subscribe(client, nullptr, thread.FSettings.Topic.c_str(), 0);
}

void TMqttThread::onSubscribe(mosquitto*, void* self, int, int count, const int* granted) {
    // Only the first granted value is checked because one filter is subscribed; a count of 0
    // counts as granted.
    auto& thread = *static_cast<TMqttThread*>(self);
    // 128: the broker refused the filter.
    thread.FSubscribeCode = count > 0 && granted[0] >= 128 ? 1 : 0;
}

void TMqttThread::onMessage(mosquitto*, void* self, const mosquitto_message* message) {
    auto& thread = *static_cast<TMqttThread*>(self);
    // An empty message may have a null payload; it is fed as an empty record all the same.
    const auto* payload = static_cast<const char*>(message->payload);
    thread.Input->Feed(
        std::string_view(payload ? payload : "", static_cast<std::size_t>(message->payloadlen)), true);
}

TMqttPort::TMqttPort(const TPortContext& context) : TConnectingPort(context) {}

TMqttPort::~TMqttPort() {
    Disconnect();
}

std::string TMqttPort::name() const {
    return "MQTT " + EndpointText(Host, Port);
}

std::string TMqttPort::PasswordKey() const {
    // Ties a stored password to broker and user: host "b", port "1883" and user "u" give
    // "b:1883|u".
    return Host + ":" + Port + "|" + User;
}

void TMqttPort::GetPassword(std::string& value) const {
    // A password found in the store wins; the settings' own password serves only when the store
    // has none or there is no store.
    value = FContext.Passwords ? FContext.Passwords->Find(PasswordKey()) : std::string();
    if (value.empty())
        value = Password;
}

void TMqttPort::SetPassword(const std::string& value) {
    Password = value;
    if (FContext.Passwords)
        FContext.Passwords->Keep(PasswordKey(), value);
}

std::unique_ptr<TConnectingThread> TMqttPort::makeThread(std::string& error) {
    // Checks run in order (library, topic filter, send topic, address); the first failure fills
    // `error` and no thread is made.
    if (!libraryUsable(error))
        return nullptr;
    if (!Topic.empty() && library().SubTopicCheck(Topic.c_str()) != MOSQ_ERR_SUCCESS) {
        error = UiText(SG_TEXT("Signalo", "Themenfilter \"%1\" ist ungültig"), {Topic});
        return nullptr;
    }
    if (!PublishTopic.empty() && library().PubTopicCheck(PublishTopic.c_str()) != MOSQ_ERR_SUCCESS) {
        error = UiText(SG_TEXT("Signalo", "Sendethema \"%1\" ist ungültig"), {PublishTopic});
        return nullptr;
    }
    TResolvedEndpoint endpoint;
    error = ResolveEndpoint(FContext, Host, Port, endpoint);
    if (!error.empty())
        return nullptr;
    // A stored password replaces the settings' one and stays in Password after this connect.
    if (FContext.Passwords)
        if (std::string stored = FContext.Passwords->Find(PasswordKey()); !stored.empty())
            Password = std::move(stored);
    TMqttSettings settings;
    settings.Host = Host;
    // With TLS the host name is passed so the broker's certificate can be matched against it.
    // Without TLS the first resolved address is passed as digits, and the port is the resolved
    // number.
    settings.ConnectHost = UseTls ? std::string(TrimBlanks(Host)) : numericHost(endpoint.Addresses.front());
    settings.Port = endpoint.Number;
    settings.ClientId = ClientId;
    settings.Topic = Topic;
    settings.PublishTopic = PublishTopic;
    settings.User = User;
    settings.Password = Password;
    settings.UseTls = UseTls;
    settings.CaFile = CaFile;
    auto thread = std::make_unique<TMqttThread>(std::move(settings));
    // Every message is one record, like a datagram.
    thread->Input = MakeInput(TPortInput::TFraming::Record);
    return thread;
}
