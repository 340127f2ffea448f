#pragma once
#include <string>

#include "core/options/QBXOptsDb.h"
#include "core/units/Quantity.h"
#include "dialogs/CPrintPropertyPage.h"

// The "Screening" page: the printer's default screens, or a frequency, angle and spot shape for
// each process ink and for all other inks. Its job option "screening" is five entries joined by
// ";", each "(Ink) <frequency> <angle> <shape>"; the RIP builds its screens from that text, so
// only the nine known shapes and numeric angles are accepted.
class CPagePrintScreening : public CPrintPropertyPage {
  public:
    static constexpr int kInks = 5;
    static constexpr const char* kDefaultScreening =
        "(Cyan) 50lpi 108 Ellipse;(Magenta) 50lpi 162 Ellipse;(Yellow) 50lpi 90 Ellipse;(Black) 50lpi 45 "
        "Ellipse;(*) 50lpi 45 Ellipse";
    struct Ink {
        Ostrel::Quantity frequency;
        std::string angle;
        std::string shape;
    };

    explicit CPagePrintScreening(const Args& args);

    bool LoadFromDb(QBXOptsDb* db) override;
    bool SaveToDb() override;
    bool Validate() override;
    BOOL OnInitDialog() override;

    // The angle text within -180..180: kept as typed when it is, else turned by whole turns and
    // written without trailing zeros; number takes its value.
    static std::string NormaliseAngleText(const std::string& text, double& number);
    // Whether name is one of the spot shapes the RIP knows.
    static bool IsShapeName(const std::string& name);
    // The "screening" text of five inks.
    static std::string FormatScreening(const Ink (&inks)[kInks]);

    const Ink& GetInk(int index) const { return m_inks[index]; }
    bool UsesPrinterDefault() const { return m_bPrinterDefault != 0; }
    bool UsesSameShape() const { return m_bSameShape != 0; }

  protected:
    void DoDataExchange(CDataExchange* dx) override;
    void SelectInk();
    void CommitFrequency();
    void ChangeFrequencyUnit();
    void NormaliseAngle();
    void CommitShape();
    void ApplySameShape();
    void OnShapeChosen();
    void OnPrinterDefault();

    DECLARE_MESSAGE_MAP()

  private:
    void FillShapeList();
    // Fills the ink and unit lists when empty, selects the first ink and shows the members.
    void ShowLoaded();

    Ink m_inks[kInks];
    int m_nCurrentInk = -1;
    Ostrel::UnitPair m_frequencyUnit;
    int m_bPrinterDefault = 1;
    int m_bSameShape = 1;
    CString m_strShape = "Ellipse";
    CString m_strFrequencyUnit;
    double m_dAngle = 0;
    double m_dFrequency = 0;
    CString m_inkNames[kInks];
    QBXOptsDb m_shapeTexts;  // shape name -> text shown
    QBXOptsDb m_shapeNames;  // text shown -> shape name
};
