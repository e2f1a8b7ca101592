// The recording shell: windows, events, tray, hotkey and dialogs in memory, tasks queued until a test pumps them.
#include "tests/gemeinsam/huelle_attrappe.hpp"

#include <algorithm>

namespace kerbo::app {

HuelleAttrappe::HuelleAttrappe() : hauptthread_(std::this_thread::get_id()) {}

// --- main thread

void HuelleAttrappe::auf_hauptthread(Hauptaufgabe aufgabe) {
    {
        std::lock_guard lock(sperre_);
        aufgaben_.push_back(std::move(aufgabe));
    }
    signal_.notify_all();
}

bool HuelleAttrappe::im_hauptthread() const {
    return std::this_thread::get_id() == hauptthread_;
}

void HuelleAttrappe::hauptthread_pruefen(std::string_view aufruf) {
    if (im_hauptthread()) return;
    std::lock_guard lock(sperre_);
    verstoesse_.push_back(std::string(aufruf) + " outside the main thread");
}

std::size_t HuelleAttrappe::pumpen() {
    hauptthread_pruefen("pumpen");
    std::size_t gelaufen = 0;
    while (true) {
        Hauptaufgabe aufgabe;
        {
            std::lock_guard lock(sperre_);
            if (aufgaben_.empty()) return gelaufen;
            aufgabe = std::move(aufgaben_.front());
            aufgaben_.pop_front();
        }
        aufgabe();
        ++gelaufen;
    }
}

bool HuelleAttrappe::pumpen_bis(const std::function<bool()>& bedingung, std::chrono::milliseconds grenze) {
    const auto ende = std::chrono::steady_clock::now() + grenze;
    while (true) {
        pumpen();
        if (bedingung()) return true;
        const auto jetzt = std::chrono::steady_clock::now();
        if (jetzt >= ende) return false;
        // The condition may change on another thread without a task being queued, so look again now and then.
        std::unique_lock lock(sperre_);
        signal_.wait_until(lock, std::min(ende, jetzt + std::chrono::milliseconds(1)),
                           [this] { return !aufgaben_.empty(); });
    }
}

std::size_t HuelleAttrappe::wartende_aufgaben() const {
    std::lock_guard lock(sperre_);
    return aufgaben_.size();
}

std::vector<std::string> HuelleAttrappe::verstoesse() const {
    std::lock_guard lock(sperre_);
    return verstoesse_;
}

// --- windows

HuelleAttrappe::Fenster* HuelleAttrappe::finden(std::string_view label) {
    return const_cast<Fenster*>(std::as_const(*this).finden(label));
}

const HuelleAttrappe::Fenster* HuelleAttrappe::finden(std::string_view label) const {
    const auto treffer =
        std::find_if(fenster_.begin(), fenster_.end(), [&](const Fenster& f) { return f.plan.label == label; });
    return treffer == fenster_.end() ? nullptr : &*treffer;
}

bool HuelleAttrappe::fehler_nehmen(const std::string& vorgang, const std::string& label) {
    const auto treffer = fehler_.find({vorgang, label});
    if (treffer == fehler_.end()) return false;
    if (--treffer->second == 0) fehler_.erase(treffer);
    return true;
}

void HuelleAttrappe::vorgang_melden(const Fenstervorgang& vorgang) {
    std::function<void(const Fenstervorgang&)> beobachter;
    {
        std::lock_guard lock(sperre_);
        beobachter = fensterbeobachter_;
    }
    if (beobachter) beobachter(vorgang);
}

void HuelleAttrappe::fenstervorgang(std::string vorgang, std::string label, std::function<void(Fenster&)> aenderung) {
    jetzt_oder_auf_hauptthread(
        [this, vorgang = std::move(vorgang), label = std::move(label), aenderung = std::move(aenderung)] {
            Fenstervorgang eintrag{vorgang, label, true};
            {
                std::lock_guard lock(sperre_);
                Fenster* fenster = finden(label);
                if (fenster == nullptr) return;
                if (fehler_nehmen(vorgang, label)) {
                    eintrag.gelungen = false;
                } else {
                    aenderung(*fenster);
                }
                fensterjournal_.push_back(eintrag);
            }
            vorgang_melden(eintrag);
        });
}

std::expected<void, std::string> HuelleAttrappe::fenster_bauen(const Fensterplan& plan) {
    hauptthread_pruefen("fenster_bauen");
    Fenstervorgang eintrag{"bauen", plan.label, true};
    {
        std::lock_guard lock(sperre_);
        if (finden(plan.label) != nullptr) return std::unexpected("a window with the label " + plan.label + " exists");
        if (fehler_nehmen("bauen", plan.label)) {
            eintrag.gelungen = false;
        } else {
            fenster_.push_back(Fenster{plan, Fensterlage{true, false, plan.titel}});
        }
        fensterjournal_.push_back(eintrag);
    }
    vorgang_melden(eintrag);
    if (!eintrag.gelungen) return std::unexpected("the window " + plan.label + " could not be built");
    return {};
}

std::optional<Fensterlage> HuelleAttrappe::fenster_lage(std::string_view label) const {
    std::lock_guard lock(sperre_);
    const Fenster* fenster = finden(label);
    if (fenster == nullptr) return std::nullopt;
    return fenster->lage;
}

std::vector<std::string> HuelleAttrappe::fenster_labels() const {
    std::lock_guard lock(sperre_);
    std::vector<std::string> labels;
    for (const Fenster& fenster : fenster_) labels.push_back(fenster.plan.label);
    return labels;
}

std::optional<Fensterplan> HuelleAttrappe::fensterplan(std::string_view label) const {
    std::lock_guard lock(sperre_);
    const Fenster* fenster = finden(label);
    if (fenster == nullptr) return std::nullopt;
    return fenster->plan;
}

void HuelleAttrappe::fenster_einblenden(std::string label) {
    fenstervorgang("einblenden", std::move(label), [](Fenster& f) { f.lage.sichtbar = true; });
}

void HuelleAttrappe::fenster_wiederherstellen(std::string label) {
    fenstervorgang("wiederherstellen", std::move(label), [](Fenster& f) { f.lage.minimiert = false; });
}

void HuelleAttrappe::fenster_fokussieren(std::string label) {
    fenstervorgang("fokussieren", std::move(label), [](Fenster&) {});
}

void HuelleAttrappe::fenster_verbergen(std::string label) {
    fenstervorgang("verbergen", std::move(label), [](Fenster& f) { f.lage.sichtbar = false; });
}

void HuelleAttrappe::fenster_zentrieren(std::string label) {
    fenstervorgang("zentrieren", std::move(label), [](Fenster&) {});
}

void HuelleAttrappe::fenster_titel_setzen(std::string label, std::string titel) {
    fenstervorgang("titel", std::move(label), [titel = std::move(titel)](Fenster& f) { f.lage.titel = titel; });
}

void HuelleAttrappe::fenster_schliessen(std::string label) {
    jetzt_oder_auf_hauptthread([this, label = std::move(label)] {
        Fenstervorgang eintrag{"schliessen", label, true};
        {
            std::lock_guard lock(sperre_);
            if (finden(label) == nullptr) return;
            if (fehler_nehmen("schliessen", label)) {
                eintrag.gelungen = false;
            } else {
                std::erase_if(fenster_, [&](const Fenster& f) { return f.plan.label == label; });
            }
            fensterjournal_.push_back(eintrag);
        }
        vorgang_melden(eintrag);
    });
}

void HuelleAttrappe::fehlschlagen_lassen(std::string vorgang, std::string label) {
    std::lock_guard lock(sperre_);
    ++fehler_[{std::move(vorgang), std::move(label)}];
}

void HuelleAttrappe::minimieren(const std::string& label) {
    hauptthread_pruefen("minimieren");
    Fenstervorgang eintrag{"minimieren", label, true};
    {
        std::lock_guard lock(sperre_);
        Fenster* fenster = finden(label);
        if (fenster == nullptr) return;
        fenster->lage.minimiert = true;
        fensterjournal_.push_back(eintrag);
    }
    vorgang_melden(eintrag);
}

bool HuelleAttrappe::schliessen_anfragen(const std::string& label) {
    hauptthread_pruefen("schliessen_anfragen");
    Schliesshandler handler;
    {
        std::lock_guard lock(sperre_);
        if (finden(label) == nullptr) return false;
        handler = schliesshandler_;
    }
    const bool behalten = handler && handler(label);
    // For a close request, `gelungen` says whether the window closed.
    Fenstervorgang eintrag{"schliessanfrage", label, !behalten};
    {
        std::lock_guard lock(sperre_);
        if (!behalten) std::erase_if(fenster_, [&](const Fenster& f) { return f.plan.label == label; });
        fensterjournal_.push_back(eintrag);
    }
    vorgang_melden(eintrag);
    return !behalten;
}

void HuelleAttrappe::schliesshandler_setzen(Schliesshandler handler) {
    hauptthread_pruefen("schliesshandler_setzen");
    std::lock_guard lock(sperre_);
    schliesshandler_ = std::move(handler);
}

void HuelleAttrappe::fenster_beobachten(std::function<void(const Fenstervorgang&)> beobachter) {
    std::lock_guard lock(sperre_);
    fensterbeobachter_ = std::move(beobachter);
}

std::vector<HuelleAttrappe::Fenstervorgang> HuelleAttrappe::fensterjournal() const {
    std::lock_guard lock(sperre_);
    return fensterjournal_;
}

// --- events

void HuelleAttrappe::ereignis_an_alle(std::string name, std::string nutzlast) {
    jetzt_oder_auf_hauptthread([this, name = std::move(name), nutzlast = std::move(nutzlast)] {
        Ereignis ereignis{name, nutzlast, {}};
        std::function<void(const Ereignis&)> beobachter;
        {
            std::lock_guard lock(sperre_);
            for (const Fenster& fenster : fenster_) {
                if (fehler_nehmen("ereignis", fenster.plan.label)) {
                    fensterjournal_.push_back({"ereignis", fenster.plan.label, false});
                } else {
                    ereignis.fenster.push_back(fenster.plan.label);
                }
            }
            ereignisse_.push_back(ereignis);
            beobachter = ereignisbeobachter_;
        }
        if (beobachter) beobachter(ereignis);
    });
}

std::vector<HuelleAttrappe::Ereignis> HuelleAttrappe::ereignisse() const {
    std::lock_guard lock(sperre_);
    return ereignisse_;
}

void HuelleAttrappe::ereignisse_beobachten(std::function<void(const Ereignis&)> beobachter) {
    std::lock_guard lock(sperre_);
    ereignisbeobachter_ = std::move(beobachter);
}

// --- tray

std::expected<void, std::string> HuelleAttrappe::tray_bauen(const Trayplan& plan, Trayhandler handler) {
    hauptthread_pruefen("tray_bauen");
    std::lock_guard lock(sperre_);
    if (!trayfehler_.empty()) return std::unexpected(std::exchange(trayfehler_, {}));
    tray_ = plan;
    trayhandler_ = std::move(handler);
    return {};
}

void HuelleAttrappe::tray_text_setzen(std::string id, std::string text) {
    jetzt_oder_auf_hauptthread([this, id = std::move(id), text = std::move(text)] {
        std::lock_guard lock(sperre_);
        if (!tray_) return;
        for (Trayeintrag& eintrag : tray_->eintraege) {
            if (eintrag.id == id) eintrag.text = text;
        }
    });
}

void HuelleAttrappe::tray_haken_setzen(std::string id, bool haken) {
    jetzt_oder_auf_hauptthread([this, id = std::move(id), haken] {
        std::lock_guard lock(sperre_);
        if (!tray_) return;
        for (Trayeintrag& eintrag : tray_->eintraege) {
            if (eintrag.id == id && eintrag.art == Trayeintrag::Art::haken) eintrag.haken = haken;
        }
    });
}

void HuelleAttrappe::tray_tooltip_setzen(std::string tooltip) {
    jetzt_oder_auf_hauptthread([this, tooltip = std::move(tooltip)] {
        std::lock_guard lock(sperre_);
        if (tray_) tray_->tooltip = tooltip;
    });
}

std::optional<Trayplan> HuelleAttrappe::tray() const {
    std::lock_guard lock(sperre_);
    return tray_;
}

void HuelleAttrappe::tray_fehlschlagen_lassen(std::string grund) {
    std::lock_guard lock(sperre_);
    trayfehler_ = std::move(grund);
}

void HuelleAttrappe::tray_klicken(const std::string& id) {
    hauptthread_pruefen("tray_klicken");
    Trayhandler handler;
    {
        std::lock_guard lock(sperre_);
        handler = trayhandler_;
    }
    if (handler) handler(id);
}

// --- hotkey

void HuelleAttrappe::tastenhandler_setzen(Tastenhandler handler) {
    hauptthread_pruefen("tastenhandler_setzen");
    std::lock_guard lock(sperre_);
    tastenhandler_ = std::move(handler);
}

std::expected<void, std::string> HuelleAttrappe::tastenkombination_registrieren(const std::string& kombination) {
    hauptthread_pruefen("tastenkombination_registrieren");
    std::lock_guard lock(sperre_);
    if (const auto treffer = verweigert_.find(kombination); treffer != verweigert_.end()) {
        return std::unexpected(treffer->second);
    }
    if (std::find(kombinationen_.begin(), kombinationen_.end(), kombination) != kombinationen_.end()) {
        return std::unexpected("the hotkey " + kombination + " is registered already");
    }
    kombinationen_.push_back(kombination);
    return {};
}

void HuelleAttrappe::tastenkombinationen_abmelden() {
    hauptthread_pruefen("tastenkombinationen_abmelden");
    std::lock_guard lock(sperre_);
    kombinationen_.clear();
}

void HuelleAttrappe::kombination_verweigern(std::string kombination, std::string grund) {
    std::lock_guard lock(sperre_);
    verweigert_[std::move(kombination)] = std::move(grund);
}

std::vector<std::string> HuelleAttrappe::tastenkombinationen() const {
    std::lock_guard lock(sperre_);
    return kombinationen_;
}

void HuelleAttrappe::taste(Tastenzustand zustand) {
    hauptthread_pruefen("taste");
    Tastenhandler handler;
    std::string kombination;
    {
        std::lock_guard lock(sperre_);
        if (kombinationen_.empty()) return;
        kombination = kombinationen_.front();
        handler = tastenhandler_;
    }
    if (handler) handler(kombination, zustand);
}

// --- second launch

void HuelleAttrappe::zweitstarthandler_setzen(Zweitstarthandler handler) {
    hauptthread_pruefen("zweitstarthandler_setzen");
    std::lock_guard lock(sperre_);
    zweitstarthandler_ = std::move(handler);
}

void HuelleAttrappe::zweitstart(const std::vector<std::string>& argumente, const std::string& ordner) {
    hauptthread_pruefen("zweitstart");
    Zweitstarthandler handler;
    {
        std::lock_guard lock(sperre_);
        handler = zweitstarthandler_;
    }
    if (handler) handler(argumente, ordner);
}

// --- dialogs

void HuelleAttrappe::dialog_abwarten(Dialog dialog) {
    // A dialog on the main thread would stop the event loop until the user answers.
    if (im_hauptthread()) {
        std::lock_guard lock(sperre_);
        verstoesse_.push_back("dialog on the main thread");
        dialogjournal_.push_back(std::move(dialog));
        return;
    }
    std::unique_lock lock(sperre_);
    dialogjournal_.push_back(std::move(dialog));
    ++offene_dialoge_;
    signal_.notify_all();
    signal_.wait(lock, [this] { return !dialoge_angehalten_; });
    --offene_dialoge_;
    signal_.notify_all();
}

std::optional<std::filesystem::path> HuelleAttrappe::ordner_waehlen(const Ordnerdialog& dialog) {
    dialog_abwarten(dialog);
    std::lock_guard lock(sperre_);
    if (ordnerantworten_.empty()) return std::nullopt;
    auto antwort = std::move(ordnerantworten_.front());
    ordnerantworten_.pop_front();
    return antwort;
}

std::vector<std::filesystem::path> HuelleAttrappe::dateien_waehlen(const Dateidialog& dialog) {
    dialog_abwarten(dialog);
    std::lock_guard lock(sperre_);
    if (dateiantworten_.empty()) return {};
    auto antwort = std::move(dateiantworten_.front());
    dateiantworten_.pop_front();
    return antwort;
}

void HuelleAttrappe::ordnerdialog_antwortet(std::optional<std::filesystem::path> ordner) {
    std::lock_guard lock(sperre_);
    ordnerantworten_.push_back(std::move(ordner));
}

void HuelleAttrappe::dateidialog_antwortet(std::vector<std::filesystem::path> dateien) {
    std::lock_guard lock(sperre_);
    dateiantworten_.push_back(std::move(dateien));
}

void HuelleAttrappe::dialoge_anhalten() {
    std::lock_guard lock(sperre_);
    dialoge_angehalten_ = true;
}

void HuelleAttrappe::dialoge_freigeben() {
    {
        std::lock_guard lock(sperre_);
        dialoge_angehalten_ = false;
    }
    signal_.notify_all();
}

std::size_t HuelleAttrappe::offene_dialoge() const {
    std::lock_guard lock(sperre_);
    return offene_dialoge_;
}

bool HuelleAttrappe::warten_auf_offene_dialoge(std::size_t anzahl, std::chrono::milliseconds grenze) const {
    std::unique_lock lock(sperre_);
    return signal_.wait_for(lock, grenze, [&] { return offene_dialoge_ >= anzahl; });
}

std::vector<HuelleAttrappe::Dialog> HuelleAttrappe::dialogjournal() const {
    std::lock_guard lock(sperre_);
    return dialogjournal_;
}

// --- desktop services

std::expected<void, std::string> HuelleAttrappe::dienst(Dienst dienst, std::string eintrag) {
    std::lock_guard lock(sperre_);
    if (const auto fehler = dienstfehler_.find(dienst); fehler != dienstfehler_.end()) {
        return std::unexpected(fehler->second);
    }
    dienstjournal_[dienst].push_back(std::move(eintrag));
    return {};
}

std::expected<void, std::string> HuelleAttrappe::autostart_setzen(bool an) {
    return dienst(Dienst::autostart, an ? "an" : "aus");
}

std::expected<void, std::string> HuelleAttrappe::ordner_oeffnen(const std::filesystem::path& ordner) {
    return dienst(Dienst::ordner_oeffnen, ordner.native());
}

std::expected<void, std::string> HuelleAttrappe::datei_zeigen(const std::filesystem::path& datei) {
    return dienst(Dienst::datei_zeigen, datei.native());
}

std::expected<void, std::string> HuelleAttrappe::link_oeffnen(const std::string& url) {
    return dienst(Dienst::link_oeffnen, url);
}

std::expected<void, std::string> HuelleAttrappe::in_papierkorb(const std::filesystem::path& pfad) {
    return dienst(Dienst::papierkorb, pfad.native());
}

void HuelleAttrappe::dienst_fehlschlagen_lassen(Dienst dienst, std::string text) {
    std::lock_guard lock(sperre_);
    if (text.empty()) {
        dienstfehler_.erase(dienst);
    } else {
        dienstfehler_[dienst] = std::move(text);
    }
}

std::vector<std::string> HuelleAttrappe::dienstjournal(Dienst dienst) const {
    std::lock_guard lock(sperre_);
    const auto treffer = dienstjournal_.find(dienst);
    return treffer == dienstjournal_.end() ? std::vector<std::string>{} : treffer->second;
}

// --- the process

void HuelleAttrappe::beenden(int code) {
    jetzt_oder_auf_hauptthread([this, code] {
        std::lock_guard lock(sperre_);
        beendet_.push_back(code);
    });
}

void HuelleAttrappe::neu_starten() {
    jetzt_oder_auf_hauptthread([this] {
        std::lock_guard lock(sperre_);
        ++neustarts_;
    });
}

std::vector<int> HuelleAttrappe::beendet() const {
    std::lock_guard lock(sperre_);
    return beendet_;
}

int HuelleAttrappe::neustarts() const {
    std::lock_guard lock(sperre_);
    return neustarts_;
}

}  // namespace kerbo::app
