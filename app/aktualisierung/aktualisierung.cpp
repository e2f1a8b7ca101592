// The updater's check, download, verification and installation, and the background check.
#include "app/aktualisierung/aktualisierung.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "app/aktualisierung/angebot.hpp"
#include "app/aktualisierung/minisign.hpp"
#include "app/netz/netz.hpp"
#include "app/speicher/programm.hpp"
#include "app/speicher/protokoll.hpp"
#include "kern/betriebsfehler.hpp"
#include "kern/dateien.hpp"
#include "kern/unicode.hpp"
#include "plattform/ordner.hpp"

namespace kerbo::app {
namespace {

// The largest answer to the check that is taken in; real answers are a few hundred bytes.
constexpr std::uint64_t groesste_antwort = 1024 * 1024;

std::string_view schluessel_getrimmt(const Anwendungsgriff& griff) {
    const std::string_view schluessel = griff.oeffentlicher_schluessel;
    return kern::unicode::ist_gueltig(schluessel) ? kern::unicode::trimmen(schluessel) : schluessel;
}

void protokollieren(const Anwendungsgriff& griff, std::string_view zeile) {
    if (griff.protokoll) griff.protokoll(zeile);
}

Aktualisierungsfehler datei(std::string meldung) {
    return {Fehlerart::datei, std::move(meldung)};
}

// A new folder only this user can enter; removed with everything in it unless it is kept.
class PrivaterOrdner {
  public:
    static std::expected<PrivaterOrdner, Aktualisierungsfehler> anlegen(const std::filesystem::path& basis) {
        std::error_code fehler;
        const std::filesystem::path ort = basis.empty() ? std::filesystem::temp_directory_path(fehler) : basis;
        if (fehler) return std::unexpected(datei(kern::betriebsfehler_text(fehler)));
        std::string muster = (ort / "kerbo-aktualisierung-XXXXXX").string();
        // mkdtemp creates the folder with mode 0700.
        if (::mkdtemp(muster.data()) == nullptr) return std::unexpected(datei(kern::betriebsfehler_text(errno)));
        return PrivaterOrdner(muster);
    }
    PrivaterOrdner(PrivaterOrdner&& andere) noexcept : pfad_(std::exchange(andere.pfad_, {})) {}
    PrivaterOrdner(const PrivaterOrdner&) = delete;
    PrivaterOrdner& operator=(const PrivaterOrdner&) = delete;
    PrivaterOrdner& operator=(PrivaterOrdner&&) = delete;
    ~PrivaterOrdner() {
        if (pfad_.empty()) return;
        std::error_code fehler;
        std::filesystem::remove_all(pfad_, fehler);
    }
    const std::filesystem::path& pfad() const { return pfad_; }
    // The installer runs from here after the process ended.
    void behalten() { pfad_.clear(); }

  private:
    explicit PrivaterOrdner(std::filesystem::path pfad) : pfad_(std::move(pfad)) {}
    std::filesystem::path pfad_;
};

// The whole file mapped for reading; the pages that a step never touches never reach memory.
class Abbild {
  public:
    static std::expected<Abbild, Aktualisierungsfehler> oeffnen(const std::filesystem::path& pfad) {
        kern::Deskriptor fd(::open(pfad.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat info {};
        if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0)
            return std::unexpected(datei(kern::betriebsfehler_text(errno)));
        const auto laenge = static_cast<std::size_t>(info.st_size);
        if (laenge == 0) return Abbild(nullptr, 0);
        void* adresse = ::mmap(nullptr, laenge, PROT_READ, MAP_PRIVATE, fd.get(), 0);
        if (adresse == MAP_FAILED) return std::unexpected(datei(kern::betriebsfehler_text(errno)));
        return Abbild(adresse, laenge);
    }
    Abbild(Abbild&& andere) noexcept
        : adresse_(std::exchange(andere.adresse_, nullptr)), laenge_(std::exchange(andere.laenge_, 0)) {}
    Abbild(const Abbild&) = delete;
    Abbild& operator=(const Abbild&) = delete;
    Abbild& operator=(Abbild&&) = delete;
    ~Abbild() {
        if (adresse_ != nullptr) ::munmap(adresse_, laenge_);
    }
    std::string_view bytes() const { return {static_cast<const char*>(adresse_), laenge_}; }

  private:
    Abbild(void* adresse, std::size_t laenge) : adresse_(adresse), laenge_(laenge) {}
    void* adresse_;
    std::size_t laenge_;
};

// The signed version must be the offered one; build metadata does not tell two versions apart.
bool gleiche_version(std::string_view signiert, std::string_view angeboten) {
    const auto a = version_lesen_ohne_v(signiert);
    const auto b = version_lesen_ohne_v(angeboten);
    if (a && b) return version_vergleichen(*a, *b) == std::strong_ordering::equal;
    return ohne_v(signiert) == ohne_v(angeboten);
}

// Download, verification and start of the installer. Returns only when the installer did not start.
std::expected<void, Aktualisierungsfehler> installieren(const Anwendungsgriff& griff,
                                                        const Aktualisierer& aktualisierer, const Angebot& angebot,
                                                        std::stop_token halt) {
    const auto schluessel = schluessel_lesen(aktualisierer.schluessel);
    if (!schluessel) return std::unexpected(Aktualisierungsfehler{Fehlerart::signatur, "Schluessel unlesbar"});
    const auto signatur = signatur_lesen(angebot.signatur);
    if (!signatur) return std::unexpected(Aktualisierungsfehler{Fehlerart::signatur, "Signatur unlesbar"});

    auto ordner = PrivaterOrdner::anlegen(griff.temp_basis);
    if (!ordner) return std::unexpected(ordner.error());
    const std::filesystem::path download = ordner->pfad() / "download";
    kern::Deskriptor fd(::open(download.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd.get() < 0) return std::unexpected(datei(kern::betriebsfehler_text(errno)));

    Hashstrom hash;
    const auto status = abrufen(
        angebot.adresse, "application/octet-stream", aktualisierer.abruf, groesste_installation,
        [&](std::string_view stueck) -> std::expected<void, Aktualisierungsfehler> {
            hash.hinzufuegen(stueck);
            if (auto geschrieben = kern::alles_schreiben(fd.get(), stueck); !geschrieben)
                return std::unexpected(datei(kern::betriebsfehler_text(geschrieben.error())));
            return {};
        },
        std::move(halt));
    if (!status) return std::unexpected(status.error());
    if (*status < 200 || *status > 299)
        return std::unexpected(Aktualisierungsfehler{Fehlerart::netz, "Status " + std::to_string(*status)});
    if (fd.schliessen() != 0) return std::unexpected(datei(kern::betriebsfehler_text(errno)));

    const auto abbild = Abbild::oeffnen(download);
    if (!abbild) return std::unexpected(abbild.error());
    if (!signatur_pruefen(*schluessel, *signatur, hash.abschliessen(), abbild->bytes()))
        return std::unexpected(Aktualisierungsfehler{Fehlerart::signatur, "Signatur ungueltig"});
    // Without the version in the signed comment, an old signed installer could be offered as a new one.
    const auto signiert = signierte_version(signatur->vertraut);
    if (!signiert || !gleiche_version(*signiert, angebot.version))
        return std::unexpected(Aktualisierungsfehler{Fehlerart::signatur, "signierte Version passt nicht"});

    const auto plan = installationsplan(abbild->bytes(), ordner->pfad(), griff.argumente, griff.systemroot);
    if (!plan) return std::unexpected(plan.error());
    if (auto abgelegt = installer_ablegen(*plan, abbild->bytes(), download); !abgelegt)
        return std::unexpected(abgelegt.error());

    const Installerstarter starter = griff.starter ? griff.starter : linux_starter(griff.protokoll);
    if (auto gestartet = starter(*plan, griff.aufraeumen); !gestartet) return std::unexpected(gestartet.error());
    ordner->behalten();
    return {};
}

bool ziffern(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

Aktualisierungslage& aktualisierungslage() {
    static Aktualisierungslage lage;
    return lage;
}

Anwendungsgriff Anwendungsgriff::standard(std::shared_ptr<const Kern> kern) {
    Anwendungsgriff griff;
    griff.protokoll = [](std::string_view zeile) { protokoll_schreiben(zeile); };
    griff.starter = linux_starter(griff.protokoll);
    griff.anwendungsordner = []() -> std::expected<std::filesystem::path, std::string> {
        const std::filesystem::path basis = plattform::anwendungsdaten_ordner();
        if (basis.empty()) return std::unexpected("ordner");
        return basis / anwendungskennung;
    };
    griff.einstellung = [kern = std::move(kern)] { return kern->einstellungen().aktualisierung; };
    return griff;
}

bool aktualisierung_an(const Anwendungsgriff& griff) {
    return !schluessel_getrimmt(griff).empty();
}

std::optional<Suchflagge> Suchflagge::nehmen(std::atomic<bool>& flagge) {
    if (flagge.exchange(true)) return std::nullopt;
    return Suchflagge(flagge);
}

void Suchflagge::freigeben() {
    if (flagge_ != nullptr) std::exchange(flagge_, nullptr)->exchange(false);
}

std::expected<Aktualisierer, std::string> aktualisierer_bauen(const Anwendungsgriff& griff) {
    Aktualisierer aktualisierer;
    aktualisierer.endpunkt = griff.basis_url + "/download/aktuell/windows/" + std::string(programmversion);
    if (!adresse_gueltig(aktualisierer.endpunkt)) return std::unexpected("adresse");
    aktualisierer.schluessel = std::string(schluessel_getrimmt(griff));
    aktualisierer.abruf = griff.abruf;
    if (aktualisierer.abruf.benutzeragent.empty())
        aktualisierer.abruf.benutzeragent = "kerbo-aktualisierer/" + std::string(programmversion);
    if (!netz_bereit()) return std::unexpected("bau");
    return aktualisierer;
}

std::expected<std::optional<Angebot>, std::string> suche_ausfuehren(const Anwendungsgriff& griff,
                                                                    std::stop_token halt) {
    const auto aktualisierer = aktualisierer_bauen(griff);
    if (!aktualisierer) return std::unexpected(aktualisierer.error());

    std::string koerper;
    const auto status = abrufen(
        aktualisierer->endpunkt, "application/json", aktualisierer->abruf, groesste_antwort,
        [&](std::string_view stueck) -> std::expected<void, Aktualisierungsfehler> {
            koerper += stueck;
            return {};
        },
        halt);
    if (!status && halt.stop_requested()) return std::unexpected("netz");
    const auto laufend = version_lesen(programmversion);
    auto angebot = status ? angebot_lesen(*status, koerper, *laufend)
                          : std::expected<std::optional<Angebot>, Aktualisierungsfehler>(std::unexpect, status.error());
    if (!angebot) {
        protokollieren(griff, "aktualisierung suche=fehler art=" + std::string(fehlerart(angebot.error())));
        return std::unexpected("netz");
    }
    if (const auto ordner = daten_ordner(griff); ordner) (void)letzte_suche_schreiben(*ordner, unixzeit(*griff.uhr));
    protokollieren(griff, "aktualisierung suche=fertig neu=" + (*angebot ? (*angebot)->version : std::string("-")));
    return std::move(*angebot);
}

std::expected<std::filesystem::path, std::string> daten_ordner(const Anwendungsgriff& griff) {
    if (!griff.anwendungsordner) return std::unexpected("ordner");
    auto ordner = griff.anwendungsordner();
    if (!ordner || ordner->empty()) return std::unexpected("ordner");
    return std::move(*ordner);
}

std::expected<void, std::string> letzte_suche_schreiben(const std::filesystem::path& ordner, std::int64_t jetzt) {
    return kern::datei_schreiben(ordner / "aktualisierung", std::to_string(jetzt));
}

std::optional<std::int64_t> letzte_suche_lesen(const std::filesystem::path& ordner) {
    const auto inhalt = kern::datei_lesen(ordner / "aktualisierung");
    if (!inhalt || !kern::unicode::ist_gueltig(*inhalt)) return std::nullopt;
    const std::string_view text = kern::unicode::trimmen(*inhalt);
    const bool vorzeichen = text.starts_with('+') || text.starts_with('-');
    if (!ziffern(text.substr(vorzeichen ? 1 : 0))) return std::nullopt;
    // The reader takes a "-" but no "+".
    const std::string_view zahl = text.starts_with('+') ? text.substr(1) : text;
    std::int64_t wert = 0;
    const auto [ende, fehler] = std::from_chars(zahl.data(), zahl.data() + zahl.size(), wert);
    if (fehler != std::errc{} || ende != zahl.data() + zahl.size()) return std::nullopt;
    return wert;
}

std::int64_t unixzeit(plattform::Uhr& uhr) {
    return std::chrono::floor<std::chrono::seconds>(uhr.systemzeit().time_since_epoch()).count();
}

bool hauptfenster_sichtbar(const Anwendungsgriff& griff) {
    if (!griff.haupt_vorhanden()) return false;
    const auto sichtbar = griff.haupt_sichtbar();
    if (!sichtbar || !*sichtbar) return false;
    const auto minimiert = griff.haupt_minimiert();
    return !(minimiert && *minimiert);
}

bool im_gebrauch(const Anwendungsgriff& griff) {
    return hauptfenster_sichtbar(griff) || griff.eingabe_offen() || griff.einfuegung_laeuft();
}

std::expected<bool, std::string> laden_und_installieren(const Anwendungsgriff& griff, std::stop_token halt) {
    if (!aktualisierung_an(griff)) return false;
    auto flagge = Suchflagge::nehmen(griff.lage->suche_laeuft);
    if (!flagge) return std::unexpected("laeuft");

    auto gefunden = suche_ausfuehren(griff, halt);
    if (!gefunden) return std::unexpected(gefunden.error());
    if (!*gefunden) {
        {
            const std::lock_guard sperre(griff.lage->sperre);
            griff.lage->vorgemerkte_version.reset();
        }
        return false;
    }
    const Angebot angebot = std::move(**gefunden);
    protokollieren(griff, "aktualisierung laden version=" + angebot.version);

    // The search has just built the same updater, so this cannot fail any more.
    const auto aktualisierer = aktualisierer_bauen(griff);
    if (!aktualisierer) return std::unexpected(aktualisierer.error());
    auto installiert = installieren(griff, *aktualisierer, angebot, halt);
    if (!installiert) {
        // A dropped task answers nobody and leaves no line.
        if (halt.stop_requested()) return std::unexpected("netz");
        protokollieren(griff, "aktualisierung laden=fehler art=" + std::string(fehlerart(installiert.error())));
        return std::unexpected(installiert.error().art == Fehlerart::signatur ? "signatur" : "netz");
    }
    griff.beenden(0);
    // Only a shell whose exit returned gets here.
    protokollieren(griff, "aktualisierung installiert, neu starten");
    griff.neu_starten();
    return true;
}

void hintergrund_pruefung(const Anwendungsgriff& griff, std::stop_token halt) {
    if (!im_gebrauch(griff)) {
        (void)laden_und_installieren(griff, halt);
        return;
    }
    auto flagge = Suchflagge::nehmen(griff.lage->suche_laeuft);
    if (!flagge) return;
    const auto gefunden = suche_ausfuehren(griff, halt);
    flagge->freigeben();
    if (!gefunden || !*gefunden) return;
    const std::string& version = (*gefunden)->version;
    protokollieren(griff, "aktualisierung gemeldet version=" + version);
    {
        const std::lock_guard sperre(griff.lage->sperre);
        griff.lage->vorgemerkte_version = version;
    }
    griff.an_alle("aktualisierung-bereit", kern::Json(version));
}

}  // namespace kerbo::app
