// A tray host's watcher on the session bus, for tests and benchmarks: it takes the tray icons' registrations, so a
// program's tray being ready is seen from outside, and records which connection registered what.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kerbo::test {

class Traywaechter {
  public:
    // Owns the watcher's name on the session bus, on a thread of its own; ready once the name is taken.
    Traywaechter() {
        faden_ = std::thread([this] { laufen(); });
        std::unique_lock sperre(sperre_);
        wechsel_.wait(sperre, [this] { return bereit_ || fehlgeschlagen_; });
    }
    ~Traywaechter() {
        {
            std::lock_guard sperre(sperre_);
            if (laeuft_) g_main_loop_quit(schleife_);
        }
        faden_.join();
    }
    Traywaechter(const Traywaechter&) = delete;
    Traywaechter& operator=(const Traywaechter&) = delete;

    bool bereit() const {
        std::lock_guard sperre(sperre_);
        return bereit_;
    }

    // Waits until the process with the id has registered a tray icon, at most the bound; whether it did.
    bool warten_auf(pid_t pid, std::chrono::milliseconds grenze) {
        std::unique_lock sperre(sperre_);
        return wechsel_.wait_for(sperre, grenze, [&] {
            for (const pid_t p : angemeldet_) {
                if (p == pid) return true;
            }
            return false;
        });
    }

  private:
    static constexpr const char* beschreibung = R"(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>)";

    static void aufgerufen(GDBusConnection* bus, const gchar* absender, const gchar*, const gchar*,
                           const gchar* methode, GVariant*, GDBusMethodInvocation* aufruf, gpointer daten) {
        auto* waechter = static_cast<Traywaechter*>(daten);
        if (std::string(methode) == "RegisterStatusNotifierItem") {
            // The registering process, as the bus knows it.
            GVariant* antwort = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                            "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                                            g_variant_new("(s)", absender), G_VARIANT_TYPE("(u)"),
                                                            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
            if (antwort != nullptr) {
                guint32 pid = 0;
                g_variant_get(antwort, "(u)", &pid);
                g_variant_unref(antwort);
                std::lock_guard sperre(waechter->sperre_);
                waechter->angemeldet_.push_back(static_cast<pid_t>(pid));
            }
            waechter->wechsel_.notify_all();
        }
        g_dbus_method_invocation_return_value(aufruf, nullptr);
    }

    static GVariant* eigenschaft(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                                 GError**, gpointer) {
        const std::string n = name;
        if (n == "IsStatusNotifierHostRegistered") return g_variant_new_boolean(TRUE);
        if (n == "ProtocolVersion") return g_variant_new_int32(0);
        return g_variant_new_strv(nullptr, 0);
    }

    void laufen() {
        GMainContext* kontext = g_main_context_new();
        g_main_context_push_thread_default(kontext);
        schleife_ = g_main_loop_new(kontext, FALSE);
        GDBusNodeInfo* knoten = g_dbus_node_info_new_for_xml(beschreibung, nullptr);
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        static const GDBusInterfaceVTable tafel{aufgerufen, eigenschaft, nullptr, {}};
        guint objekt = bus == nullptr
                           ? 0
                           : g_dbus_connection_register_object(bus, "/StatusNotifierWatcher", knoten->interfaces[0],
                                                               &tafel, this, nullptr, nullptr);
        guint name = 0;
        if (objekt != 0) {
            name = g_bus_own_name_on_connection(
                bus, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
                [](GDBusConnection*, const gchar*, gpointer daten) {
                    auto* waechter = static_cast<Traywaechter*>(daten);
                    std::lock_guard sperre(waechter->sperre_);
                    waechter->bereit_ = true;
                    waechter->wechsel_.notify_all();
                },
                [](GDBusConnection*, const gchar*, gpointer daten) {
                    auto* waechter = static_cast<Traywaechter*>(daten);
                    std::lock_guard sperre(waechter->sperre_);
                    waechter->fehlgeschlagen_ = true;
                    waechter->wechsel_.notify_all();
                },
                this, nullptr);
            {
                std::lock_guard sperre(sperre_);
                laeuft_ = true;
            }
            g_main_loop_run(schleife_);
        } else {
            std::lock_guard sperre(sperre_);
            fehlgeschlagen_ = true;
            wechsel_.notify_all();
        }
        if (name != 0) g_bus_unown_name(name);
        if (objekt != 0) g_dbus_connection_unregister_object(bus, objekt);
        if (bus != nullptr) g_object_unref(bus);
        g_dbus_node_info_unref(knoten);
        g_main_loop_unref(schleife_);
        g_main_context_pop_thread_default(kontext);
        g_main_context_unref(kontext);
    }

    std::thread faden_;
    GMainLoop* schleife_ = nullptr;
    mutable std::mutex sperre_;
    std::condition_variable wechsel_;
    bool laeuft_ = false;
    bool bereit_ = false;
    bool fehlgeschlagen_ = false;
    std::vector<pid_t> angemeldet_;
};

}  // namespace kerbo::test
