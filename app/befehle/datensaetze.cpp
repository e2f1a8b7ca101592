// Writers of the page records: objects built member by member in their fixed order.
#include "app/befehle/datensaetze.hpp"

#include "app/motor/motor.hpp"
#include "kern/unicode.hpp"

namespace kerbo::app {
namespace {

using kern::Json;

template <typename T>
Json oder_null(const std::optional<T>& wert) {
    return wert ? Json(*wert) : Json(nullptr);
}

// Appends a JSON string as the compact writer does (short escapes, other control characters as \u00xx, everything
// else as it is); false for text that is not UTF-8, which that writer would change.
bool string_anhaengen(std::string& aus, std::string_view text) {
    constexpr std::string_view hex = "0123456789abcdef";
    aus.push_back('"');
    std::size_t lauf = 0;  // the start of the bytes not appended yet
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x80) {
            if (!kern::unicode::naechstes_zeichen(text, i)) return false;
            continue;
        }
        if (byte >= 0x20 && byte != '"' && byte != '\\') {
            ++i;
            continue;
        }
        aus.append(text, lauf, i - lauf);
        switch (byte) {
            case '"':
                aus.append("\\\"");
                break;
            case '\\':
                aus.append("\\\\");
                break;
            case '\b':
                aus.append("\\b");
                break;
            case '\f':
                aus.append("\\f");
                break;
            case '\n':
                aus.append("\\n");
                break;
            case '\r':
                aus.append("\\r");
                break;
            case '\t':
                aus.append("\\t");
                break;
            default:
                aus.append("\\u00");
                aus.push_back(hex[byte >> 4]);
                aus.push_back(hex[byte & 0xF]);
        }
        lauf = ++i;
    }
    aus.append(text, lauf, std::string_view::npos);
    aus.push_back('"');
    return true;
}

// Members are written in their fixed order; a text that is not UTF-8 ends the writing.
class Schreiber {
  public:
    explicit Schreiber(std::string& aus) : aus_(aus) {}
    void oeffnen(char klammer) {
        trennen();
        aus_.push_back(klammer);
        erstes_ = true;
    }
    void schliessen(char klammer) {
        aus_.push_back(klammer);
        erstes_ = false;
    }
    void name(std::string_view name) {
        trennen();
        aus_.push_back('"');
        aus_.append(name);
        aus_.append("\":");
        erstes_ = true;
    }
    void text(std::string_view text) {
        trennen();
        gut_ = string_anhaengen(aus_, text) && gut_;
    }
    void roh(std::string_view json) {
        trennen();
        aus_.append(json);
    }
    bool gut() const { return gut_; }

  private:
    void trennen() {
        if (!erstes_) aus_.push_back(',');
        erstes_ = false;
    }
    std::string& aus_;
    bool erstes_ = true;
    bool gut_ = true;
};

Json texte_json(std::span<const std::string> texte) {
    Json liste = Json::array();
    for (const std::string& text : texte) liste.push_back(text);
    return liste;
}

}  // namespace

Geschrieben baustein_json(const kern::Baustein& baustein) {
    const std::string& pfad = baustein.pfad;
    if (!kern::unicode::ist_gueltig(pfad)) return std::unexpected(std::string(pfad_nicht_utf8));
    Json wert = Json::object();
    wert["id"] = baustein.id;
    wert["gruppe"] = baustein.gruppe;
    wert["titel"] = baustein.titel;
    wert["kuerzel"] = oder_null(baustein.kuerzel);
    wert["aktiv"] = baustein.aktiv;
    wert["schreibung"] = kern::schreibung_text(baustein.schreibung);
    wert["typ"] = baustein.typ;
    wert["ausloesung"] = kern::ausloesung_text(baustein.ausloesung);
    wert["inhalt"] = baustein.inhalt;
    wert["pfad"] = pfad;
    return wert;
}

Geschrieben bausteine_json(std::span<const kern::Baustein> bausteine) {
    Json liste = Json::array();
    for (const kern::Baustein& baustein : bausteine) {
        auto wert = baustein_json(baustein);
        if (!wert) return wert;
        liste.push_back(std::move(*wert));
    }
    return liste;
}

Json konflikt_json(const kern::KuerzelKonflikt& konflikt) {
    Json wert = Json::object();
    wert["art"] = kern::konfliktart_text(konflikt.art);
    wert["kuerzel"] = texte_json(konflikt.kuerzel);
    wert["ids"] = texte_json(konflikt.ids);
    wert["text"] = konflikt.text;
    return wert;
}

Json konflikte_json(std::span<const kern::KuerzelKonflikt> konflikte) {
    Json liste = Json::array();
    for (const kern::KuerzelKonflikt& konflikt : konflikte) liste.push_back(konflikt_json(konflikt));
    return liste;
}

Geschrieben bausteinliste_json(std::string_view basis, const kern::Basisinhalt& inhalt,
                               std::span<const kern::KuerzelKonflikt> konflikte) {
    auto bausteine = bausteine_json(inhalt.bausteine);
    if (!bausteine) return bausteine;
    Json wert = Json::object();
    wert["basis"] = basis;
    wert["gruppen"] = texte_json(inhalt.gruppen);
    wert["bausteine"] = std::move(*bausteine);
    wert["konflikte"] = konflikte_json(konflikte);
    wert["fehler"] = oder_null(inhalt.fehler);
    return wert;
}

std::expected<std::string, std::string> bausteinliste_text(std::string_view basis, const kern::Basisinhalt& inhalt,
                                                           std::span<const kern::KuerzelKonflikt> konflikte) {
    std::size_t groesse = 256;
    for (const kern::Baustein& baustein : inhalt.bausteine) {
        if (!kern::unicode::ist_gueltig(baustein.pfad)) return std::unexpected(std::string(pfad_nicht_utf8));
        groesse += baustein.inhalt.size() + baustein.pfad.size() + 2 * baustein.id.size() + 200;
    }
    std::string aus;
    aus.reserve(groesse);
    Schreiber s(aus);
    s.oeffnen('{');
    s.name("basis");
    s.text(basis);
    s.name("gruppen");
    s.oeffnen('[');
    for (const std::string& gruppe : inhalt.gruppen) s.text(gruppe);
    s.schliessen(']');
    s.name("bausteine");
    s.oeffnen('[');
    for (const kern::Baustein& baustein : inhalt.bausteine) {
        s.oeffnen('{');
        s.name("id");
        s.text(baustein.id);
        s.name("gruppe");
        s.text(baustein.gruppe);
        s.name("titel");
        s.text(baustein.titel);
        s.name("kuerzel");
        if (baustein.kuerzel) {
            s.text(*baustein.kuerzel);
        } else {
            s.roh("null");
        }
        s.name("aktiv");
        s.roh(baustein.aktiv ? "true" : "false");
        s.name("schreibung");
        s.text(kern::schreibung_text(baustein.schreibung));
        s.name("typ");
        s.text(baustein.typ);
        s.name("ausloesung");
        s.text(kern::ausloesung_text(baustein.ausloesung));
        s.name("inhalt");
        s.text(baustein.inhalt);
        s.name("pfad");
        s.text(baustein.pfad);
        s.schliessen('}');
    }
    s.schliessen(']');
    s.name("konflikte");
    s.roh(kern::json_kompakt(konflikte_json(konflikte)));
    s.name("fehler");
    if (inhalt.fehler) {
        s.text(*inhalt.fehler);
    } else {
        s.roh("null");
    }
    s.schliessen('}');
    // Text that is not UTF-8 is left to the general writer, which replaces it.
    if (!s.gut()) {
        auto wert = bausteinliste_json(basis, inhalt, konflikte);
        if (!wert) return std::unexpected(std::move(wert.error()));
        return kern::json_kompakt(*wert);
    }
    return aus;
}

Json systemstatus_json(const Systemstatus& status) {
    Json wert = Json::object();
    wert["version"] = status.version;
    wert["pilot"] = status.pilot;
    wert["protokoll"] = status.protokoll;
    wert["protokoll_datei"] = status.protokoll_datei;
    wert["pause"] = status.pause;
    wert["basis"] = status.basis;
    wert["basis_aus_umgebung"] = status.basis_aus_umgebung;
    wert["basis_fehler"] = oder_null(status.basis_fehler);
    wert["bedienungshilfen"] = status.bedienungshilfen;
    wert["eingabeueberwachung"] = status.eingabeueberwachung;
    if (status.sichere_eingabe) {
        Json info = Json::object();
        info["programm"] = status.sichere_eingabe->programm;
        info["hinweis"] = status.sichere_eingabe->hinweis;
        wert["sichere_eingabe"] = std::move(info);
    } else {
        wert["sichere_eingabe"] = nullptr;
    }
    wert["plattform_unterstuetzt"] = status.plattform_unterstuetzt;
    return wert;
}

Json einstellungen_sicht_json(const EinstellungenSicht& sicht) {
    Json wert = einstellungen_als_json(sicht.werte);
    wert["sprache_wirksam"] = sicht.sprache_wirksam;
    wert["basis_wirksam"] = sicht.basis_wirksam;
    wert["basis_vorschlag"] = sicht.basis_vorschlag;
    wert["protokoll_an"] = sicht.protokoll_an;
    wert["warten_min"] = warten_min;
    wert["warten_max"] = warten_max;
    return wert;
}

Json feld_json(const kern::Feld& feld) {
    Json wert = Json::object();
    wert["name"] = feld.name;
    wert["art"] = kern::feldart_text(feld.art);
    wert["vorgabe"] = feld.vorgabe;
    wert["auswahl"] = texte_json(feld.auswahl);
    return wert;
}

Json eingabeformular_json(const EingabeFormular& formular) {
    Json felder = Json::array();
    for (const kern::Feld& feld : formular.felder) felder.push_back(feld_json(feld));
    Json wert = Json::object();
    wert["titel"] = formular.titel;
    wert["felder"] = std::move(felder);
    return wert;
}

Json vorschau_json(std::span<const kern::VorschauTeil> teile) {
    Json liste = Json::array();
    for (const kern::VorschauTeil& teil : teile) {
        Json wert = Json::object();
        wert["art"] = teil.art;
        wert["wert"] = teil.wert;
        liste.push_back(std::move(wert));
    }
    return liste;
}

Json import_dateien_json(std::span<const ImportDatei> dateien) {
    Json liste = Json::array();
    for (const ImportDatei& datei : dateien) {
        Json eintraege = Json::array();
        for (const ImportEintrag& eintrag : datei.eintraege) {
            Json wert = Json::object();
            wert["kuerzel"] = eintrag.kuerzel;
            wert["titel"] = eintrag.titel;
            wert["inhalt"] = eintrag.inhalt;
            wert["ziel"] = eintrag.ziel;
            wert["status"] = eintrag.status;
            wert["hinweis"] = oder_null(eintrag.hinweis);
            eintraege.push_back(std::move(wert));
        }
        Json wert = Json::object();
        wert["datei"] = datei.datei;
        wert["gruppe"] = datei.gruppe;
        wert["eintraege"] = std::move(eintraege);
        wert["fehler"] = oder_null(datei.fehler);
        liste.push_back(std::move(wert));
    }
    return liste;
}

Json import_ergebnis_json(const ImportErgebnis& ergebnis) {
    Json wert = Json::object();
    wert["angelegt"] = ergebnis.angelegt;
    wert["umbenannt"] = ergebnis.umbenannt;
    wert["fehler"] = texte_json(ergebnis.fehler);
    return wert;
}

Json ausloesung_hinweis_json(const AusloesungHinweis& hinweis) {
    Json wert = Json::object();
    wert["art"] = hinweis.art;
    wert["titel"] = hinweis.titel;
    wert["makro"] = hinweis.makro.empty() ? Json(nullptr) : Json(hinweis.makro);
    wert["grund"] = hinweis.grund.empty() ? Json(nullptr) : Json(hinweis.grund);
    return wert;
}

Json symbole_sicht_json(std::string_view gruppe, bool vorhanden) {
    Json wert = Json::object();
    wert["gruppe"] = gruppe;
    wert["vorhanden"] = vorhanden;
    return wert;
}

}  // namespace kerbo::app
