function varargout = aReinterpretCast(model, varargin)
  varargout = record('aReinterpretCast', model, varargin, nargout);
end
