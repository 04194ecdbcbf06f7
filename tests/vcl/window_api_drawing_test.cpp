// The window API's readers for drawing: client area, tabs, fonts, a data grid's columns and rows.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "data/employees.h"
#include "platform/data/data_source.h"
#include "platform/rtl/utf.h"
#include "platform/vcl/application.h"
#include "platform/vcl/db_grid.h"
#include "platform/vcl/form.h"
#include "platform/vcl/label.h"
#include "platform/vcl/page_control.h"
#include "platform/vcl/window_api.h"

using namespace vcl;

namespace {

using Rows = std::vector<std::vector<std::string>>;

class GridForm : public TForm {
 public:
  explicit GridForm(rtl::TComponent* AOwner) : TForm(AOwner) {
    SetName(u"FrmGrid");
    grid = rtl::Create<TDBGrid>(this);
    grid->SetName(u"DBGFrm");
    grid->SetParent(this);
    source.SetDataSet(employees.get());
    grid->SetDataSource(&source);
    pages = rtl::Create<TPageControl>(this);
    pages->SetName(u"PgeProceso");
    pages->SetParent(this);
    for (const char16_t* name : {u"TbsRegistros", u"TbsProgreso"}) {
      auto* sheet = rtl::Create<TTabSheet>(this);
      sheet->SetName(name);
      sheet->SetPageControl(pages);
    }
    label = rtl::Create<TLabel>(this);
    label->SetName(u"Label1");
    label->SetParent(this);
  }

  std::unique_ptr<data::TClientDataSet> employees = data::test::MakeEmployees();
  data::TDataSource source;
  TDBGrid* grid;
  TPageControl* pages;
  TLabel* label;
};

// Creates the form through the application and keeps the grid's handle, since the functions under
// test take handles and not objects. The form is freed after each test.
class WindowApiGridTest : public ::testing::Test {
 protected:
  WindowApiGridTest() {
    Application()->CreateForm(form);
    gridHandle = form->grid->Handle();
  }
  ~WindowApiGridTest() override { form->Free(); }

  // The callback is a plain C function pointer and so can capture nothing; the list travels
  // through the user pointer instead. Titles are converted to UTF-8 strings inside the callback,
  // so none of the API's pointers are kept.
  std::vector<std::string> Titles() {
    std::vector<std::string> titles;
    EXPECT_EQ(ZwEnumGridColumns(
                  gridHandle,
                  [](const ZwGridColumn* column, void* user) -> int32_t {
                    static_cast<std::vector<std::string>*>(user)->push_back(rtl::ToUtf8(column->title));
                    return 1;
                  },
                  &titles),
              ZW_OK);
    return titles;
  }

  // Returns each row as text with its row number in front of the cells, so {"1", "2", "andrés",
  // "2000"} is row 1 with code 2. The status is checked here, which means that an empty result
  // still stands for a successful call.
  Rows Read(int32_t first, int32_t count) {
    Rows rows;
    EXPECT_EQ(ZwEnumGridRows(
                  gridHandle, first, count,
                  [](int32_t row, const char16_t* const* cells, int32_t cellCount, void* user) -> int32_t {
                    auto& out = *static_cast<Rows*>(user);
                    std::vector<std::string> line{std::to_string(row)};
                    for (int32_t i = 0; i < cellCount; ++i) line.push_back(rtl::ToUtf8(cells[i]));
                    out.push_back(line);
                    return 1;
                  },
                  &rows),
              ZW_OK);
    return rows;
  }

  // Defines four columns and hides the last. Only the second gets a title of its own; the others
  // fall back on their field's label.
  void ShowColumns() {
    auto& columns = form->grid->Columns();
    columns.Add()->SetFieldName(u"COD_EMPL");
    TColumn* name = columns.Add();
    name->SetFieldName(u"NOM_EMPL");
    name->Title().SetCaption(u"Nombres");
    columns.Add()->SetFieldName(u"SAL_EMPL");
    columns.Add()->SetFieldName(u"FEC_INGR");
    columns[3]->SetVisible(false);
  }

  GridForm* form = nullptr;
  ZwHwnd gridHandle = 0;
};

TEST_F(WindowApiGridTest, ColumnsAreTheVisibleOnesWithTheirTitlesOrAllFieldsWithoutColumns) {
  // Without defined columns the grid shows one for each visible field, so hiding this field leaves
  // four.
  form->employees->FieldByName(u"IND_ACTI")->SetVisible(false);
  form->employees->FieldByName(u"COD_EMPL")->SetDisplayLabel(u"Identificación ");
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Identificación ", "NOM_EMPL", "SAL_EMPL", "FEC_INGR"}));
  ShowColumns();
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Identificación ", "Nombres", "SAL_EMPL"}));
}

// As the original grid lays them out: a column is as wide as its field's display width in
// digits, or its title if that is wider, unless a width was set; without a field, 64.
TEST_F(WindowApiGridTest, ColumnWidthsFollowTheirFieldsUnlessSet) {
  // Collects the widths in column order, passing its list through the user pointer as Titles does.
  const auto widths = [&] {
    std::vector<int32_t> out;
    ZwEnumGridColumns(
        gridHandle,
        [](const ZwGridColumn* column, void* user) -> int32_t {
          static_cast<std::vector<int32_t>*>(user)->push_back(column->width);
          return 1;
        },
        &out);
    return out;
  };
  form->employees->FieldByName(u"IND_ACTI")->SetVisible(false);
  // Six pixels for each character of the display width, plus four.
  const int code = form->employees->FieldByName(u"COD_EMPL")->DisplayWidth() * 6 + 4;
  const int date = form->employees->FieldByName(u"FEC_INGR")->DisplayWidth() * 6 + 4;
  const int salary = form->employees->FieldByName(u"SAL_EMPL")->DisplayWidth() * 6 + 4;
  // The name field is 20 characters wide, which gives 20 * 6 + 4 = 124.
  EXPECT_EQ(widths(), (std::vector<int32_t>{code, 20 * 6 + 4, salary, date}));

  auto& columns = form->grid->Columns();
  columns.Add()->SetFieldName(u"COD_EMPL");
  // Wider than the field itself, so the title decides: 27 * 6 + 4 = 166.
  columns[0]->Title().SetCaption(u"Identificación del empleado");  // 27 characters
  columns.Add()->SetFieldName(u"NOM_EMPL");
  // A width that was set wins over the 124 worked out from the field.
  columns[1]->SetWidth(90);
  // The data set has no such field, so there is no display width to go by and the column gets 64.
  columns.Add()->SetFieldName(u"NO_EXISTE");
  EXPECT_EQ(widths(), (std::vector<int32_t>{27 * 6 + 4, 90, 64}));
}

TEST_F(WindowApiGridTest, RowsReadAsShownWithoutMovingTheCursorOrFiringEvents) {
  ShowColumns();
  // Record numbers start at 1 and the API's rows at 0, so record 2 is reported as current row 1.
  form->employees->SetRecNo(2);
  int scrolls = 0;
  int changes = 0;
  // Attached after the cursor has been placed, so that only events caused by the reads are
  // counted.
  form->employees->AfterScroll = [&](data::TDataSet*) { ++scrolls; };
  form->source.OnDataChange = [&](data::TDataSource*, data::TField*) { ++changes; };

  int32_t rows = -1;
  // Starts at -2 because -1 is a real answer, meaning no current row; a value left unwritten would
  // show.
  int32_t current = -2;
  ASSERT_EQ(ZwGetGridRows(gridHandle, &rows, &current), ZW_OK);
  EXPECT_EQ(rows, 5);
  EXPECT_EQ(current, 1);
  // Floats and nulls as the field shows them; a null row keeps its place.
  EXPECT_EQ(Read(1, 3),
            (Rows{{"1", "2", "andrés", "2000"}, {"2", "3", "Bruno", ""}, {"3", "4", "", "1500"}}));
  // Ten rows are asked for from row 4 of five; the one that exists is delivered and the call
  // succeeds.
  EXPECT_EQ(Read(4, 10), (Rows{{"4", "5", "Smith", "3000,25"}}));
  // A start past the last row is not an error either; the callback is just not called.
  EXPECT_EQ(Read(9, 3), Rows{});
  EXPECT_EQ(form->employees->RecNo(), 2);
  EXPECT_EQ(scrolls, 0);
  EXPECT_EQ(changes, 0);
}

TEST_F(WindowApiGridTest, DeletedRowsAreGoneAndAFilteredViewShowsItsCurrentRow) {
  ShowColumns();
  form->employees->SetRecNo(1);
  form->employees->Delete();
  // The rows close up after the deletion: code 2, formerly row 1, is now row 0.
  EXPECT_EQ(Read(0, 2), (Rows{{"0", "2", "andrés", "2000"}, {"1", "3", "Bruno", ""}}));

  // Codes 2 to 5 are left after the deletion, and the filter passes 4 and 5. The count is
  // therefore 2, while reading the rows delivers only the current one, code 4.
  form->employees->SetFilter(u"COD_EMPL > 3");
  form->employees->SetFiltered(true);
  int32_t rows = 0;
  int32_t current = -1;
  ZwGetGridRows(gridHandle, &rows, &current);
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(current, 0);
  EXPECT_EQ(Read(0, 5), (Rows{{"0", "4", "", "1500"}}));
}

TEST_F(WindowApiGridTest, ClosedDataSetHasNoRows) {
  form->employees->Close();
  // Both start with values other than the expected ones, so the checks prove that the call wrote
  // them.
  int32_t rows = -1;
  int32_t current = 0;
  ASSERT_EQ(ZwGetGridRows(gridHandle, &rows, &current), ZW_OK);
  EXPECT_EQ(rows, 0);
  EXPECT_EQ(current, -1);
  EXPECT_EQ(Read(0, 5), Rows{});
}

TEST_F(WindowApiGridTest, RefusesWrongControlsArgumentsAndThreads) {
  const ZwHwnd label = form->label->Handle();
  int32_t value = 0;
  ZwFontInfo font{};
  struct Case {
    const char* what;
    int32_t status;
    int32_t expected;
  };
  // The API is called while this table is being built; the loop below only compares the statuses
  // that came back.
  const Case cases[] = {
      {"rows of a label", ZwGetGridRows(label, &value, nullptr), ZW_E_NOT_SUPPORTED},
      {"negative first row",
       ZwEnumGridRows(
           gridHandle, -1, 1, [](int32_t, const char16_t* const*, int32_t, void*) -> int32_t { return 1; },
           nullptr),
       ZW_E_BAD_ARGUMENT},
      {"no row callback", ZwEnumGridRows(gridHandle, 0, 1, nullptr, nullptr), ZW_E_BAD_ARGUMENT},
      {"no column callback", ZwEnumGridColumns(gridHandle, nullptr, nullptr), ZW_E_BAD_ARGUMENT},
      {"tab of a grid", ZwGetTabVisible(gridHandle, &value), ZW_E_NOT_SUPPORTED},
      {"font of no control", ZwGetFont(0, &font), ZW_E_INVALID_HANDLE},
      {"font into null", ZwGetFont(label, nullptr), ZW_E_BAD_ARGUMENT},
  };
  for (const Case& c : cases) EXPECT_EQ(c.status, c.expected) << c.what;

  int32_t offThread = 0;
  // Joined within the same statement, so the thread has finished before its status is read and the
  // locals it refers to are still alive.
  std::thread([&] { offThread = ZwGetGridRows(gridHandle, &value, nullptr); }).join();
  EXPECT_EQ(offThread, ZW_E_WRONG_THREAD);
}

TEST_F(WindowApiGridTest, FormClientAreaExcludesFrameAndCaption) {
  form->SetClientWidth(648);
  form->SetClientHeight(517);
  int32_t width = 0;
  int32_t height = 0;
  ASSERT_EQ(ZwGetClientSize(form->Handle(), &width, &height), ZW_OK);
  EXPECT_EQ(width, 648);
  EXPECT_EQ(height, 517);
  EXPECT_GT(form->Height(), 517);
  // Both outputs are required: a null height is refused even though the width could be given.
  EXPECT_EQ(ZwGetClientSize(form->Handle(), &width, nullptr), ZW_E_BAD_ARGUMENT);
}

TEST_F(WindowApiGridTest, TabVisibilityAndFontsAsDrawn) {
  // The handle is taken while the tab is visible and goes on working after the tab is hidden.
  const ZwHwnd progress = form->pages->Pages(1)->Handle();
  int32_t visible = -1;
  ASSERT_EQ(ZwGetTabVisible(progress, &visible), ZW_OK);
  EXPECT_EQ(visible, 1);
  form->pages->Pages(1)->SetTabVisible(false);
  ZwGetTabVisible(progress, &visible);
  EXPECT_EQ(visible, 0);

  // The size is set on the form only, while the label sets just style and colour; the label must
  // still report 8.
  form->Font().SetSize(8);
  form->label->Font().SetStyle({fsBold, fsUnderline});
  form->label->Font().SetColor(clRed);
  ZwFontInfo font{};
  ASSERT_EQ(ZwGetFont(form->label->Handle(), &font), ZW_OK);
  EXPECT_EQ(font.size, 8);
  // Bold is bit 1 and underline is bit 4, so together they read 5.
  EXPECT_EQ(font.style, 1 | 4);
  // Colours keep red in the lowest byte, so pure red is 0x0000FF and not 0xFF0000.
  EXPECT_EQ(font.color, 0x0000FF);
  ASSERT_EQ(ZwGetFont(gridHandle, &font), ZW_OK);
  // The label's bold and underline stay its own; the grid on the same form remains plain.
  EXPECT_EQ(font.style, 0);
}

}  // namespace
