unit Shapes;
{$MODE DELPHI} { a brace comment 12 }
interface
type
  TShape = class(TObject)
  private
    FSize: Integer;
  public
    property Size: Integer read FSize write FSize default 10;
  end;
(* a parenthesis comment
   over two lines *)
implementation
function Twice(X: Integer): Integer;
begin
  Result := X * 2 + $1F; // read is not a keyword here
  Writeln('It''s ', #13#10, 'done');
end;
procedure Fill; assembler;
asm
  MOV EAX, 5
  PUSH EBX // saved
  { brace } XOR EAX, EAX
end;
var mov: Integer;
end.
