// HTML to text: tags, links, character references, white space, and the tag reader.
#include "kern/html.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kerbo::kern {
namespace {

TEST(Html, ConvertsByTable) {
    struct Fall {
        std::string_view html;
        std::string_view text;
    };
    const Fall faelle[] = {
        {"", ""},
        // Line breaks, bold and span
        {"Zeile 1<br>Zeile 2<BR/>Ende<br />", "Zeile 1\nZeile 2\nEnde\n"},
        {"a</br>b", "a</br>b"},
        {"<b>fett</b> und <span class='x'>so</span>", "fett und so"},
        {"<B>x</B ><b/>", "x"},
        {"<p>Absatz</p>", "<p>Absatz</p>"},
        {"<i>x</i>", "<i>x</i>"},
        {"<br", "<br"},
        {"<brx>", "<brx>"},
        {"<h1>T</h1>", "<h1>T</h1>"},
        // Links
        {"<a href='seite.html'>Seite</a>", "Seite (seite.html)"},
        {"<a href=\"seite.html\">Seite</a>", "Seite (seite.html)"},
        {"<a href='seite.html'>Siehe seite.html</a>", "Siehe seite.html"},
        {"<a href='seite.html'></a>", "seite.html"},
        {"<a href='seite.html'> \n </a>", "seite.html"},
        {"<a href=' u '> t </a>", "t (u)"},
        {"<A HREF='u'>t</A>", "t (u)"},
        {"<a href=u>t</a>", "t (u)"},
        {"<a href = 'u' >t</a>", "t (u)"},
        {"<a\thref\n=\nu\u3000x>t</a>", "t (u)"},
        {"<a class=x href=u>t</a>", "t (u)"},
        {"<a xhref=v href=u>t</a>", "t (u)"},
        {"<a href title href=u>t</a>", "t (u)"},
        {"<a data-href='u'>t</a>", "<a data-href='u'>t</a>"},
        {"<a href='u>t</a>", "<a href='u>t</a>"},
        {"<a href='u'>t", "<a href='u'>t"},
        {"<a>t</a>", "<a>t</a>"},
        {"</a>", "</a>"},
        {"<a href='a&amp;b'><b>T</b></a>", "T (a&b)"},
        {"<a href=u>1</a> <a href=v>2</A>", "1 (u) 2 (v)"},
        {"<a href=u><a href=v>x</a>", "<a href=v>x (u)"},
        {"<a href=u>x<br>y</a>z", "x\ny (u)z"},
        // Stray angle brackets
        {"a < b", "a < b"},
        {"x <3", "x <3"},
        {"<a-b>", "<a-b>"},
        {"<", "<"},
        {"</", "</"},
        {"<b", "<b"},
        {"a > b", "a > b"},
        // Character references
        {"&lt;b&gt;", "<b>"},
        {"&quot;&apos;&amp;", "\"'&"},
        {"&AMP;", "&AMP;"},
        {"&foo;", "&foo;"},
        {"&#;", "&#;"},
        {"&#x;", "&#x;"},
        {"&#+;", "&#+;"},
        {"&#0;", "&#0;"},
        {"&#xD800;", "&#xD800;"},
        {"&#x110000;", "&#x110000;"},
        {"&#-65;", "&#-65;"},
        {"&#6a;", "&#6a;"},
        {"& ;", "& ;"},
        {"&;", "&;"},
        {"&#65;&#x41;&#X41;&#+65;&#x+41;&#0065;", "AAAAAA"},
        {"&#x1F600;&#xe9;", "😀é"},
        {"&#160;&nbsp;", "  "},
        {"\u00A0", "\u00A0"},
        {"Fish & Chips", "Fish & Chips"},
        {"&verylongname;", "&verylongname;"},
        {"&#00000065;", "A"},
        {"&#000000065;", "&#000000065;"},
        {"&&lt;", "&<"},
        // White space is left alone
        {"  a \t\r\n b  ", "  a \t\r\n b  "},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.html));
        EXPECT_EQ(html_zu_text(fall.html), fall.text);
    }
}

TEST(Html, ReadsTagsByTable) {
    struct Fall {
        std::string_view text;
        std::optional<HtmlTag> tag;
    };
    const Fall faelle[] = {
        {"<br>", HtmlTag{"br", 4, false}},
        {"<BR/>x", HtmlTag{"br", 5, false}},
        {"</A >", HtmlTag{"a", 5, true}},
        {"<span class='a>b'>", HtmlTag{"span", 15, false}},
        {"<h1\n>", HtmlTag{"h1", 5, false}},
        {"<ä>", std::nullopt},
        {"<1a>", std::nullopt},
        {"</>", std::nullopt},
        {"<", std::nullopt},
        {"</", std::nullopt},
        {"<b", std::nullopt},
        {"<b x", std::nullopt},
        {"<b-x>", std::nullopt},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.text));
        EXPECT_EQ(tag_lesen(fall.text), fall.tag);
    }
}

}  // namespace
}  // namespace kerbo::kern
