// The simulated desktop the engine's tests run on.
#include "plattform/sim/welt.hpp"

#include <algorithm>
#include <tuple>

#include "plattform/sim/utf.hpp"

namespace kerbo::plattform::sim {
namespace {

using namespace std::chrono;

const steady_clock::time_point monotoner_anfang{hours(1)};
// Tuesday 5 March 2024, 13:07:09 UTC.
const system_clock::time_point systemanfang = sys_days{2024y / March / 5} + hours(13) + minutes(7) + seconds(9);

constexpr std::string_view ausnahmeformat = "ExcludeClipboardContentFromMonitorProcessing";
constexpr std::uint32_t erstes_registriertes_format = 0xC000;

std::uint16_t seitentaste(std::uint16_t taste) {
    switch (taste) {
        case 16:
            return 160;
        case 17:
            return 162;
        case 18:
            return 164;
        default:
            return taste;
    }
}

bool gleich_ohne_gross(std::string_view a, std::string_view b) {
    const auto klein = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::ranges::equal(a, b, {}, klein, klein);
}

std::string satz_text(const Tastensatz& satz) {
    std::string text = std::to_string(satz.taste);
    if (satz.losgelassen) text += '^';
    if (satz.erweitert) text += 'e';
    if (satz.extra != eingabemarke) text += '!';
    return text;
}

std::optional<std::vector<Tastensatz>> saetze_fuer(Tastatur tastatur, std::string_view text) {
    std::vector<Tastensatz> saetze;
    for (const char32_t zeichen : utf8_zerlegen(text)) {
        const auto druecke = tastendruecke(tastatur, zeichen);
        if (!druecke) return std::nullopt;
        saetze.insert(saetze.end(), druecke->begin(), druecke->end());
    }
    return saetze;
}

}  // namespace

std::shared_ptr<Welt> Welt::neu() {
    return std::shared_ptr<Welt>(new Welt());
}

Arbeitsplatz Welt::arbeitsplatz() {
    const auto selbst = shared_from_this();
    return {selbst, selbst, selbst, selbst, selbst, selbst};
}
std::shared_ptr<Schluesselbund> Welt::schluesselbund() {
    return shared_from_this();
}
std::shared_ptr<Autostart> Welt::autostart() {
    return shared_from_this();
}

void Welt::vermerken(std::string zeile) {
    zeitleiste_.push_back(std::to_string(zeit_.count()) + " " + zeile);
}

// Clock

Millisekunden Welt::zeit() const {
    return gesperrt([&] { return zeit_; });
}

void Welt::blockierend(bool an) {
    gesperrt([&] { blockierend_ = an; });
}

std::chrono::steady_clock::time_point Welt::jetzt() {
    return gesperrt([&] { return monotoner_anfang + zeit_; });
}

std::chrono::system_clock::time_point Welt::systemzeit() {
    return gesperrt([&] { return systemanfang + zeit_ + systemversatz_; });
}

void Welt::systemzeit_setzen(std::chrono::system_clock::time_point zeitpunkt) {
    gesperrt([&] { systemversatz_ = zeitpunkt - (systemanfang + zeit_); });
}

void Welt::schlafen(Millisekunden dauer) {
    dauer = std::max(dauer, Millisekunden{0});
    Millisekunden ende;
    {
        std::unique_lock sperre(zustand_);
        vermerken("schlafen " + std::to_string(dauer.count()));
        ende = zeit_ + dauer;
        if (blockierend_) {
            ++schlaefer_;
            wecker_.notify_all();
            wecker_.wait(sperre, [&] { return zeit_ >= ende; });
            --schlaefer_;
            return;
        }
    }
    geplante_zustellen_bis(ende);
}

void Welt::vorruecken(Millisekunden dauer) {
    Millisekunden ende;
    {
        std::lock_guard sperre(zustand_);
        ende = zeit_ + std::max(dauer, Millisekunden{0});
    }
    geplante_zustellen_bis(ende);
}

void Welt::geplante_zustellen_bis(Millisekunden bis) {
    for (;;) {
        Eingabe eingabe;
        {
            std::lock_guard sperre(zustand_);
            const auto naechste = std::ranges::min_element(geplant_, [](const Geplant& a, const Geplant& b) {
                return std::tie(a.um, a.folge) < std::tie(b.um, b.folge);
            });
            if (naechste == geplant_.end() || naechste->um > bis) {
                zeit_ = std::max(zeit_, bis);
                wecker_.notify_all();
                return;
            }
            zeit_ = std::max(zeit_, naechste->um);
            eingabe = naechste->eingabe;
            geplant_.erase(naechste);
        }
        zustellen(eingabe);
    }
}

bool Welt::auf_schlaefer_warten(std::size_t anzahl, Millisekunden grenze) {
    std::unique_lock sperre(zustand_);
    return wecker_.wait_for(sperre, grenze, [&] { return schlaefer_ >= anzahl; });
}

std::vector<std::string> Welt::zeitleiste() const {
    return gesperrt([&] { return zeitleiste_; });
}

// Input

void Welt::zustellen(const Eingabe& eingabe) {
    std::lock_guard sperre(eingabe_);
    zustellen_gesperrt(eingabe);
}

void Welt::zustellen_gesperrt(const Eingabe& eingabe) {
    Tastenmelder tasten;
    Mausmelder maus;
    {
        std::lock_guard sperre(zustand_);
        if (beobachtet_) {
            tasten = tastenmelder_;
            if (!ohne_maushaken_) maus = mausmelder_;
        }
    }
    if (const auto* satz = std::get_if<Tastensatz>(&eingabe)) {
        if (tasten) tasten(*satz);
        std::lock_guard sperre(zustand_);
        taste_anwenden(*satz);
    } else if (maus) {
        maus(std::get<Maussatz>(eingabe));
    }
}

void Welt::taste_anwenden(const Tastensatz& satz) {
    if (satz.taste >= unten_.size()) return;
    const std::uint16_t taste = seitentaste(satz.taste);
    if (!satz.losgelassen && taste == 20 && !unten_[20]) feststell_ = !feststell_;
    unten_[taste] = !satz.losgelassen;
    if (satz.extra != eingabemarke) gehalten_[taste] = !satz.losgelassen;
    for (std::array<bool, 256>* stand : {&unten_, &gehalten_}) {
        std::array<bool, 256>& s = *stand;
        s[16] = s[160] || s[161];
        s[17] = s[162] || s[163];
        s[18] = s[164] || s[165];
    }
    if (!satz.losgelassen) taste_im_programm(satz);
}

void Welt::taste_im_programm(const Tastensatz& satz) {
    if (!vorn_) return;
    const auto gefunden = fenster_.find(*vorn_);
    if (gefunden == fenster_.end() || gefunden->second.geschlossen) return;
    Fenstereintrag& fenster = gefunden->second;
    const bool shift = unten_[16], ctrl = unten_[17], alt = unten_[18], win = unten_[91] || unten_[92];
    const bool umgeschaltet = shift || ctrl || alt || win;
    switch (satz.taste) {
        case 8:
            if (!umgeschaltet) fenster.feld.ruecktaste();
            return;
        case 46:
            if (!umgeschaltet) fenster.feld.entfernen();
            return;
        case 13:
            if (!umgeschaltet) fenster.feld.einfuegen("\r\n");
            return;
        case 9:
            if (!umgeschaltet) fenster.feld.einfuegen("\t");
            return;
        case 37:
            if (!ctrl && !alt && !win) fenster.feld.links(shift);
            return;
        case 39:
            if (!ctrl && !alt && !win) fenster.feld.rechts(shift);
            return;
        case 'V':
            if (ctrl && !alt && !win) {
                einfuegen_aus_zwischenablage(fenster);
                return;
            }
            break;
        default:
            break;
    }
    if (win) return;
    Tastenzustand zustand{};
    zustand[16] = shift ? 0x80 : 0;
    zustand[17] = ctrl ? 0x80 : 0;
    zustand[18] = alt ? 0x80 : 0;
    zustand[20] = feststell_ ? 1 : 0;
    std::string text = utf8_aus_utf16(zeichen_tippen(fenster.programm.tastatur, satz.taste, zustand, fenster.toter));
    std::erase_if(text, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
    if (!text.empty()) fenster.feld.einfuegen(text);
}

void Welt::einfuegen_aus_zwischenablage(Fenstereintrag& fenster) {
    // Like any program, it cannot read the clipboard while someone holds it open.
    if (zwischenablage_offen_ || zwischenablage_belegt()) return;
    const auto text = std::ranges::find(zwischenablage_, 13u, &Zwischenablageeintrag::format);
    if (text == zwischenablage_.end() || !text->block) return;
    std::u16string einheiten;
    for (std::size_t i = 0; i + 1 < text->block->size(); i += 2) {
        const auto einheit = static_cast<char16_t>(std::to_integer<unsigned>((*text->block)[i]) |
                                                   (std::to_integer<unsigned>((*text->block)[i + 1]) << 8));
        if (einheit == 0) break;
        einheiten += einheit;
    }
    fenster.feld.einfuegen(utf8_aus_utf16(einheiten));
}

void Welt::eingeben(std::span<const Tastensatz> saetze) {
    for (const Tastensatz& satz : saetze) zustellen(satz);
}

void Welt::druecken(std::uint16_t taste) {
    const Tastensatz satz{.taste = taste};
    eingeben({&satz, 1});
}

void Welt::loslassen(std::uint16_t taste) {
    const Tastensatz satz{.taste = taste, .losgelassen = true};
    eingeben({&satz, 1});
}

void Welt::klicken(Maussatz satz) {
    zustellen(satz);
}

bool Welt::tippen(std::string_view text) {
    std::optional<std::vector<Tastensatz>> saetze;
    {
        std::lock_guard sperre(zustand_);
        saetze = saetze_fuer(tastatur_vorn(), text);
    }
    if (saetze) eingeben(*saetze);
    return saetze.has_value();
}

bool Welt::tippen_um(Millisekunden um, std::string_view text) {
    std::lock_guard sperre(zustand_);
    const auto saetze = saetze_fuer(tastatur_vorn(), text);
    if (!saetze) return false;
    for (const Tastensatz& satz : *saetze) geplant_.push_back({um, folge_++, satz});
    return true;
}

void Welt::planen(Millisekunden um, std::vector<Tastensatz> saetze) {
    gesperrt([&] {
        for (const Tastensatz& satz : saetze) geplant_.push_back({um, folge_++, satz});
    });
}

std::vector<Tastensatz> Welt::gesendet() const {
    return gesperrt([&] { return gesendet_; });
}

void Welt::installation_scheitert(int anzahl) {
    gesperrt([&] { installationsfehler_ = anzahl; });
}

void Welt::ohne_maushaken(bool an) {
    gesperrt([&] { ohne_maushaken_ = an; });
}

bool Welt::auf_beobachtung_warten(Millisekunden grenze) {
    std::unique_lock sperre(zustand_);
    return wecker_.wait_for(sperre, grenze, [&] { return beobachtet_; });
}

bool Welt::beobachtet() {
    return gesperrt([&] { return beobachtet_; });
}

Beobachtungsende Welt::beobachten(Tastenmelder tasten, Mausmelder maus) {
    {
        std::unique_lock sperre(zustand_);
        if (installationsfehler_ > 0) {
            --installationsfehler_;
            return Beobachtungsende::nicht_installiert;
        }
        tastenmelder_ = std::move(tasten);
        mausmelder_ = std::move(maus);
        beobachtet_ = true;
        beenden_ = false;
        wecker_.notify_all();
        wecker_.wait(sperre, [&] { return beenden_; });
    }
    // No record is delivered to the observers once this returns.
    std::lock_guard eingabe(eingabe_);
    std::lock_guard sperre(zustand_);
    tastenmelder_ = nullptr;
    mausmelder_ = nullptr;
    beobachtet_ = false;
    beenden_ = false;
    return Beobachtungsende::schleife_beendet;
}

void Welt::beenden() {
    std::lock_guard sperre(zustand_);
    if (beobachtet_) beenden_ = true;
    wecker_.notify_all();
}

void Welt::senden(std::span<const Tastensatz> saetze) {
    std::lock_guard eingabe(eingabe_);
    {
        std::lock_guard sperre(zustand_);
        std::string zeile = "senden";
        for (const Tastensatz& satz : saetze) zeile += " " + satz_text(satz);
        vermerken(std::move(zeile));
        gesendet_.insert(gesendet_.end(), saetze.begin(), saetze.end());
    }
    for (const Tastensatz& satz : saetze)
        if (erreichbar(satz.taste)) zustellen_gesperrt(satz);
}

bool Welt::erreichbar(std::uint16_t taste) {
    return gesperrt([&] { return std::ranges::find(fehlende_tasten_, taste) == fehlende_tasten_.end(); });
}

void Welt::tasten_fehlen(std::vector<std::uint16_t> tasten) {
    gesperrt([&] { fehlende_tasten_ = std::move(tasten); });
}

bool Welt::gedrueckt(std::uint16_t taste) {
    return gesperrt([&] { return taste < unten_.size() && unten_[taste]; });
}

bool Welt::gehalten(std::uint16_t taste) {
    return gesperrt([&] { return taste < gehalten_.size() && gehalten_[taste]; });
}

bool Welt::feststelltaste_an() {
    return gesperrt([&] { return feststell_; });
}

Tastenzeichen Welt::zeichen(std::uint16_t taste, std::uint16_t, const Tastenzustand& zustand) {
    return gesperrt([&] { return zeichen_der_taste(tastatur_vorn(), taste, zustand); });
}

// Programs and windows

Tastatur Welt::tastatur_vorn() const {
    if (!vorn_) return standardtastatur_;
    const auto gefunden = fenster_.find(*vorn_);
    if (gefunden == fenster_.end() || gefunden->second.geschlossen) return standardtastatur_;
    return gefunden->second.programm.tastatur;
}

void Welt::eigene_pid_setzen(std::uint32_t pid) {
    gesperrt([&] { eigene_pid_ = pid; });
}

void Welt::standardtastatur(Tastatur tastatur) {
    gesperrt([&] { standardtastatur_ = tastatur; });
}

Fensterkennung Welt::fenster_oeffnen(Programm programm) {
    std::lock_guard sperre(zustand_);
    const Fensterkennung kennung = naechstes_fenster_;
    naechstes_fenster_ += 0x10;
    prozesse_[programm.pid] = programm;
    fenster_[kennung] = Fenstereintrag{.programm = std::move(programm)};
    vorn_ = kennung;
    return kennung;
}

void Welt::fenster_vorn(std::optional<Fensterkennung> fenster) {
    gesperrt([&] { vorn_ = fenster; });
}

void Welt::fenster_schliessen(Fensterkennung fenster) {
    std::lock_guard sperre(zustand_);
    const auto gefunden = fenster_.find(fenster);
    if (gefunden != fenster_.end()) gefunden->second.geschlossen = true;
    if (vorn_ == fenster) vorn_.reset();
}

void Welt::fenster_wiederverwenden(Fensterkennung fenster, Programm programm) {
    std::lock_guard sperre(zustand_);
    prozesse_[programm.pid] = programm;
    fenster_[fenster] = Fenstereintrag{.programm = std::move(programm)};
}

void Welt::aktivierung_verweigern(bool an) {
    gesperrt([&] { aktivierung_verweigert_ = an; });
}

Textfeld Welt::textfeld(Fensterkennung fenster) const {
    std::lock_guard sperre(zustand_);
    const auto gefunden = fenster_.find(fenster);
    return gefunden == fenster_.end() ? Textfeld{} : gefunden->second.feld;
}

std::optional<Fensterkennung> Welt::vorn() {
    return gesperrt([&] { return vorn_; });
}

std::uint32_t Welt::prozess(Fensterkennung fenster) {
    std::lock_guard sperre(zustand_);
    const auto gefunden = fenster_.find(fenster);
    return gefunden == fenster_.end() || gefunden->second.geschlossen ? 0 : gefunden->second.programm.pid;
}

std::optional<std::string> Welt::programmpfad(std::uint32_t pid) {
    std::lock_guard sperre(zustand_);
    const auto gefunden = prozesse_.find(pid);
    return gefunden == prozesse_.end() ? std::nullopt : gefunden->second.pfad;
}

bool Welt::nach_vorn(Fensterkennung fenster) {
    std::lock_guard sperre(zustand_);
    const auto gefunden = fenster_.find(fenster);
    if (gefunden == fenster_.end() || gefunden->second.geschlossen) {
        vermerken("vorn " + std::to_string(fenster) + " geschlossen");
        return false;
    }
    if (aktivierung_verweigert_) {
        vermerken("vorn " + std::to_string(fenster) + " verweigert");
        return false;
    }
    vermerken("vorn " + std::to_string(fenster));
    vorn_ = fenster;
    return true;
}

std::uint32_t Welt::eigene_pid() {
    return gesperrt([&] { return eigene_pid_; });
}

// Clipboard

bool Welt::zwischenablage_bei_mir() const {
    return zwischenablage_offen_ == std::this_thread::get_id();
}
bool Welt::zwischenablage_belegt() const {
    return zeit_ < zwischenablage_belegt_bis_;
}

std::string Welt::formatname(std::uint32_t format) const {
    const std::size_t index = format - erstes_registriertes_format;
    if (format >= erstes_registriertes_format && index < formatnamen_.size() &&
        gleich_ohne_gross(formatnamen_[index], ausnahmeformat))
        return "ausgenommen";
    return std::to_string(format);
}

bool Welt::zwischenablage_kopieren(std::vector<Zwischenablageeintrag> inhalt) {
    std::lock_guard sperre(zustand_);
    if (zwischenablage_offen_ || zwischenablage_belegt()) return false;
    zwischenablage_ = std::move(inhalt);
    const bool ausgenommen = std::ranges::any_of(
        zwischenablage_, [&](const Zwischenablageeintrag& e) { return formatname(e.format) == "ausgenommen"; });
    veroeffentlichungen_.push_back({zeit_, zwischenablage_, ausgenommen, false});
    return true;
}

void Welt::zwischenablage_belegen_bis(Millisekunden bis) {
    gesperrt([&] { zwischenablage_belegt_bis_ = bis; });
}

void Welt::zwischenablage_verweigern(std::vector<std::uint32_t> formate) {
    gesperrt([&] { zwischenablage_verweigert_ = std::move(formate); });
}

std::vector<Zwischenablageeintrag> Welt::zwischenablage_inhalt() const {
    return gesperrt([&] { return zwischenablage_; });
}

std::vector<Veroeffentlichung> Welt::veroeffentlichungen() const {
    return gesperrt([&] { return veroeffentlichungen_; });
}

bool Welt::oeffnen() {
    std::lock_guard sperre(zustand_);
    if (zwischenablage_belegt() || (zwischenablage_offen_ && !zwischenablage_bei_mir())) return false;
    if (!zwischenablage_offen_) zwischenablage_geaendert_ = false;
    zwischenablage_offen_ = std::this_thread::get_id();
    return true;
}

bool Welt::schliessen() {
    std::lock_guard sperre(zustand_);
    if (!zwischenablage_bei_mir()) return false;
    zwischenablage_offen_.reset();
    if (!zwischenablage_geaendert_) return true;
    std::string zeile = "zwischenablage";
    bool ausgenommen = false;
    for (const Zwischenablageeintrag& eintrag : zwischenablage_) {
        const std::string name = formatname(eintrag.format);
        ausgenommen = ausgenommen || name == "ausgenommen";
        zeile += " " + name;
    }
    vermerken(std::move(zeile));
    veroeffentlichungen_.push_back({zeit_, zwischenablage_, ausgenommen, true});
    return true;
}

std::uint32_t Welt::naechstes_format(std::uint32_t format) {
    std::lock_guard sperre(zustand_);
    if (!zwischenablage_bei_mir()) return 0;
    auto stelle = zwischenablage_.begin();
    if (format != 0) {
        stelle = std::ranges::find(zwischenablage_, format, &Zwischenablageeintrag::format);
        if (stelle != zwischenablage_.end()) ++stelle;
    }
    return stelle == zwischenablage_.end() ? 0 : stelle->format;
}

std::optional<Zwischenablageblock> Welt::daten(std::uint32_t format) {
    std::lock_guard sperre(zustand_);
    if (!zwischenablage_bei_mir()) return std::nullopt;
    const auto gefunden = std::ranges::find(zwischenablage_, format, &Zwischenablageeintrag::format);
    return gefunden == zwischenablage_.end() ? std::nullopt : gefunden->block;
}

bool Welt::leeren() {
    std::lock_guard sperre(zustand_);
    if (!zwischenablage_bei_mir()) return false;
    zwischenablage_.clear();
    zwischenablage_geaendert_ = true;
    return true;
}

bool Welt::setzen(std::uint32_t format, std::span<const std::byte> block) {
    std::lock_guard sperre(zustand_);
    if (!zwischenablage_bei_mir() || format == 0 ||
        std::ranges::find(zwischenablage_verweigert_, format) != zwischenablage_verweigert_.end())
        return false;
    Zwischenablageblock neu(block.begin(), block.end());
    const auto gefunden = std::ranges::find(zwischenablage_, format, &Zwischenablageeintrag::format);
    if (gefunden != zwischenablage_.end())
        gefunden->block = std::move(neu);
    else
        zwischenablage_.push_back({format, std::move(neu)});
    zwischenablage_geaendert_ = true;
    return true;
}

std::uint32_t Welt::format_registrieren(std::string_view name) {
    std::lock_guard sperre(zustand_);
    if (name.empty()) return 0;
    const auto gefunden =
        std::ranges::find_if(formatnamen_, [&](const std::string& n) { return gleich_ohne_gross(n, name); });
    if (gefunden != formatnamen_.end())
        return erstes_registriertes_format + static_cast<std::uint32_t>(gefunden - formatnamen_.begin());
    formatnamen_.emplace_back(name);
    return erstes_registriertes_format + static_cast<std::uint32_t>(formatnamen_.size() - 1);
}

// Credential store and start at log-on

std::expected<std::string, Schluesselfehler> Welt::lesen(std::string_view dienst, std::string_view benutzer) {
    std::lock_guard sperre(zustand_);
    if (schluesselbund_gestoert_) return std::unexpected(Schluesselfehler::gescheitert);
    const auto gefunden = schluessel_.find({std::string(dienst), std::string(benutzer)});
    if (gefunden == schluessel_.end()) return std::unexpected(Schluesselfehler::kein_eintrag);
    return gefunden->second;
}

std::expected<void, Schluesselfehler> Welt::schreiben(std::string_view dienst, std::string_view benutzer,
                                                      std::string_view geheimnis) {
    std::lock_guard sperre(zustand_);
    if (schluesselbund_gestoert_) return std::unexpected(Schluesselfehler::gescheitert);
    schluessel_[{std::string(dienst), std::string(benutzer)}] = geheimnis;
    return {};
}

std::expected<void, Schluesselfehler> Welt::loeschen(std::string_view dienst, std::string_view benutzer) {
    std::lock_guard sperre(zustand_);
    if (schluesselbund_gestoert_) return std::unexpected(Schluesselfehler::gescheitert);
    if (schluessel_.erase({std::string(dienst), std::string(benutzer)}) == 0)
        return std::unexpected(Schluesselfehler::kein_eintrag);
    return {};
}

void Welt::schluesselbund_stoeren(bool an) {
    gesperrt([&] { schluesselbund_gestoert_ = an; });
}

std::expected<void, std::string> Welt::eintragen(const std::filesystem::path& programm) {
    std::lock_guard sperre(zustand_);
    if (autostart_fehler_) return std::unexpected(*autostart_fehler_);
    autostart_ = programm;
    return {};
}

std::expected<void, std::string> Welt::entfernen() {
    std::lock_guard sperre(zustand_);
    if (autostart_fehler_) return std::unexpected(*autostart_fehler_);
    autostart_.reset();
    return {};
}

void Welt::autostart_stoeren(std::optional<std::string> fehlertext) {
    gesperrt([&] { autostart_fehler_ = std::move(fehlertext); });
}

std::optional<std::filesystem::path> Welt::autostart_eintrag() const {
    return gesperrt([&] { return autostart_; });
}

}  // namespace kerbo::plattform::sim
