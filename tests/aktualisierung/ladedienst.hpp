// The download service's routes on 127.0.0.1 over HTTPS with the shared test CA: each path answers what the test
// set for it, including refusals, a Content-Length that lies either way, a body that stalls and a redirect. Bodies
// go out from the one stored copy, so installers of hundreds of MiB cost the service no memory per request.
#pragma once

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/gemeinsam/temp_ordner.hpp"
#include "tests/gemeinsam/zertifikate.hpp"

namespace kerbo::test {

// The trusted test CA as a file, for clients that read their roots from one.
inline const std::filesystem::path& test_ca_datei() {
    static TempOrdner ordner;
    static const std::filesystem::path datei = ordner.datei("ca.pem", Zertifikate::alle().ca_pem());
    return datei;
}

struct Ladeantwort {
    Ladeantwort(int status_ = 200, std::string koerper_ = {}, std::string typ_ = "application/octet-stream",
                std::optional<std::size_t> angegebene_laenge_ = {}, std::optional<std::size_t> stocken_nach_ = {},
                std::string ort_ = {})
        : status(status_),
          koerper(std::move(koerper_)),
          typ(std::move(typ_)),
          angegebene_laenge(angegebene_laenge_),
          stocken_nach(stocken_nach_),
          ort(std::move(ort_)) {}

    int status = 200;
    std::string koerper;
    std::string typ = "application/octet-stream";
    std::optional<std::size_t> angegebene_laenge;  // a Content-Length other than the body's
    std::optional<std::size_t> stocken_nach;       // stop sending after this many bytes until the service ends
    std::string ort;                               // a Location header
};

struct Anfrage {
    std::string pfad;
    std::string accept;
    std::string agent;
};

class Ladedienst {
  public:
    static constexpr const char* pruefpfad = "/download/aktuell/windows/0.2.0";

    Ladedienst() : dienst_(Zertifikate::alle().server_zertifikat(false), Zertifikate::alle().server_schluessel(false)) {
        dienst_.Get(".*", [this](const httplib::Request& anfrage, httplib::Response& antwort) {
            beantworten(anfrage, antwort);
        });
        port_ = dienst_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) std::abort();
        faden_ = std::thread([this] { dienst_.listen_after_bind(); });
        // stop() ends only a loop that runs: a service released before its loop began would never stop.
        const auto grenze = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!dienst_.is_running()) {
            if (std::chrono::steady_clock::now() > grenze) std::abort();
            std::this_thread::yield();
        }
    }
    Ladedienst(const Ladedienst&) = delete;
    Ladedienst& operator=(const Ladedienst&) = delete;
    ~Ladedienst() {
        {
            const std::lock_guard sperre(sperre_);
            ende_ = true;
        }
        freigabe_.notify_all();
        dienst_.stop();
        faden_.join();
    }

    std::string basis() const { return "https://127.0.0.1:" + std::to_string(port_); }
    std::string adresse(const std::string& pfad) const { return basis() + pfad; }
    static const std::filesystem::path& ca() { return test_ca_datei(); }

    void setzen(const std::string& pfad, Ladeantwort antwort) {
        const std::lock_guard sperre(sperre_);
        antworten_[pfad] = std::make_shared<const Ladeantwort>(std::move(antwort));
    }
    void pruefantwort(int status, std::string koerper) {
        setzen(pruefpfad, {status, std::move(koerper), "application/json", {}, {}, {}});
    }

    std::vector<Anfrage> anfragen() const {
        const std::lock_guard sperre(sperre_);
        return anfragen_;
    }
    // Waits until the path was asked for, at most the given time.
    bool erwarten(const std::string& pfad, std::chrono::seconds hoechstens = std::chrono::seconds(30)) {
        std::unique_lock sperre(sperre_);
        return angefragt_.wait_for(sperre, hoechstens, [&] {
            return std::any_of(anfragen_.begin(), anfragen_.end(), [&](const Anfrage& a) { return a.pfad == pfad; });
        });
    }
    std::size_t anfragen_an(const std::string& pfad) const {
        const auto alle = anfragen();
        return static_cast<std::size_t>(
            std::count_if(alle.begin(), alle.end(), [&](const Anfrage& a) { return a.pfad == pfad; }));
    }

  private:
    void beantworten(const httplib::Request& anfrage, httplib::Response& antwort) {
        std::shared_ptr<const Ladeantwort> plan;
        {
            const std::lock_guard sperre(sperre_);
            anfragen_.push_back(
                {anfrage.path, anfrage.get_header_value("Accept"), anfrage.get_header_value("User-Agent")});
            angefragt_.notify_all();
            const auto stelle = antworten_.find(anfrage.path);
            if (stelle == antworten_.end()) {
                antwort.status = 404;
                return;
            }
            plan = stelle->second;
        }
        antwort.status = plan->status;
        if (!plan->ort.empty()) antwort.set_header("Location", plan->ort);
        if (plan->status == 204) return;
        // The body is sent from the one stored copy, however large it is.
        antwort.set_content_provider(
            plan->angegebene_laenge.value_or(plan->koerper.size()), plan->typ.c_str(),
            [this, plan](std::size_t versatz, std::size_t, httplib::DataSink& senke) {
                const std::string& koerper = plan->koerper;
                const std::size_t bis = std::min(plan->stocken_nach.value_or(koerper.size()), koerper.size());
                if (versatz < bis) {
                    senke.write(koerper.data() + versatz, std::min<std::size_t>(bis - versatz, 65536));
                    return true;
                }
                // A body shorter than announced ends with the connection; a stall waits for the end.
                if (!plan->stocken_nach) return false;
                std::unique_lock sperre(sperre_);
                freigabe_.wait(sperre, [this] { return ende_; });
                return false;
            });
    }

    httplib::SSLServer dienst_;
    int port_ = 0;
    std::thread faden_;
    mutable std::mutex sperre_;
    std::condition_variable freigabe_;
    std::condition_variable angefragt_;
    bool ende_ = false;
    std::map<std::string, std::shared_ptr<const Ladeantwort>> antworten_;
    std::vector<Anfrage> anfragen_;
};

}  // namespace kerbo::test
